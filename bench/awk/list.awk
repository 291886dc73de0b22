# quenvar-cli --path fruit/ FILE (with frame.awk): empty words are skipped.
$0 != "" { print "<a href=\"fruit/" $0 ".html\">" $0 "</a>" ORS "<br>" }
