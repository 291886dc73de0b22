# quenvar-cli --path fruit/ --pattern '<li>*href*</li>' FILE (with frame.awk).
$0 != "" { print "<li><a href=\"fruit/" $0 ".html\">" $0 "</a></li>" }
