# quenvar-cli --path fruit/ --divider space FILE (with frame.awk): a word ends at each space, and
# the text after the last space is a word too; the text's line breaks (CR LF, CR or LF) stay
# inside the words as CR LF. Empty words are skipped.
BEGIN { RS = " " }
/[\r\n]/ {
    gsub(/\r\n/, "\n")
    gsub(/\r/, "\n")
    gsub(/\n/, "\r\n")
}
$0 != "" { print "<a href=\"fruit/" $0 ".html\">" $0 "</a>" ORS "<br>" }
