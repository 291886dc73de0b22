# The frame of the page that quenvar-cli writes for FILE, for the awk peers of bench/run: a
# byte-order mark first when the file holds a byte outside ASCII (a UTF-8 word never loses those
# bytes), the header, and the footer. A line ends at CR LF, CR or LF, as quenvar-cli reads it; the
# nine characters are removed from each line before the entry's own rule sees it. Bytes, not
# characters (LC_ALL=C): the nine characters are ASCII, so UTF-8 is safe to edit byte-wise.
BEGIN {
    RS = "\r\n|\r|\n"
    ORS = "\r\n"
    while ((getline line < ARGV[1]) > 0)
        if (line ~ /[\200-\377]/) {
            printf "\357\273\277"
            break
        }
    close(ARGV[1])
    print "<!-- Quenvar v.1.0 beta -->" ORS "<!-- Made with Quenvar -->" ORS "<html>" ORS "<head>" ORS "<title>Quenvar</title>" ORS "</head>" ORS "<body>"
}
/[\\\/<>?*:|"]/ { gsub(/[\\\/<>?*:|"]/, "") }
END { print "</body>" ORS "</html>" }
