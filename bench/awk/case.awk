# quenvar-cli --path fruit/ --word-case upper --link-case lower FILE (with frame.awk). awk's own
# toupper and tolower change ASCII letters only (LC_ALL=C); the letters outside ASCII that the word
# lists hold change through a table of their UTF-8 bytes: Latin-1, Greek with its accented vowels
# and final sigma, Cyrillic, and the sharp s, which is SS in capitals.
function utf8(code) {
    if (code < 2048)
        return sprintf("%c%c", 192 + int(code / 64), 128 + code % 64)
    return sprintf("%c%c%c", 224 + int(code / 4096), 128 + int(code / 64) % 64, 128 + code % 64)
}
function pair(capital, small) {
    UPPER[utf8(small)] = utf8(capital)
    LOWER[utf8(capital)] = utf8(small)
}
# s in capitals (upper) or small letters, a UTF-8 character at a time where it is not ASCII.
function changecase(s, upper,    out, c) {
    out = ""
    while (match(s, /[\300-\377][\200-\277]*/)) {
        c = substr(s, RSTART, RLENGTH)
        out = out (upper ? toupper(substr(s, 1, RSTART - 1)) : tolower(substr(s, 1, RSTART - 1)))
        if (upper && c in UPPER)
            c = UPPER[c]
        else if (!upper && c in LOWER)
            c = LOWER[c]
        out = out c
        s = substr(s, RSTART + RLENGTH)
    }
    return out (upper ? toupper(s) : tolower(s))
}
BEGIN {
    for (c = 192; c <= 222; c++)
        if (c != 215)
            pair(c, c + 32)
    UPPER[utf8(223)] = "SS"
    UPPER[utf8(255)] = utf8(376)
    for (c = 913; c <= 937; c++)
        if (c != 930)
            pair(c, c + 32)
    UPPER[utf8(962)] = utf8(931)
    pair(902, 940); pair(904, 941); pair(905, 942); pair(906, 943)
    pair(908, 972); pair(910, 973); pair(911, 974)
    for (c = 1040; c <= 1071; c++)
        pair(c, c + 32)
    for (c = 1024; c <= 1039; c++)
        pair(c, c + 80)
}
$0 != "" && /[\200-\377]/ {
    print "<a href=\"" changecase("fruit/" $0 ".html", 0) "\">" changecase($0, 1) "</a>" ORS "<br>"
    next
}
$0 != "" { print "<a href=\"" tolower("fruit/" $0 ".html") "\">" toupper($0) "</a>" ORS "<br>" }
