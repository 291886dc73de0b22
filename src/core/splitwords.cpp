#include "splitwords.h"

namespace Quenvar {

QString dividerFor(DividerChoice choice, const QString &customDivider)
{
    switch (choice) {
    case DividerChoice::Enter:
        return QStringLiteral("\r\n");
    case DividerChoice::Space:
        return QStringLiteral(" ");
    case DividerChoice::Another:
        break;
    }
    return customDivider;
}

QStringList SplitWords(QStringView text, QStringView divider, DividerChoice choice)
{
    QStringList words;
    ScanWords(text, divider, choice, [&words](QStringView word) {
        words.append(word.toString());
        return true;
    });
    return words;
}

namespace Detail {

qsizetype indexOfDivider(QStringView text, QStringView divider, qsizetype from)
{
    // Searching for the first character finds the common one- and two-character dividers with
    // Qt's vectorised character search; the rest of the divider is compared only there.
    const QChar first = divider.front();
    const QStringView rest = divider.sliced(1);
    const qsizetype last = text.size() - divider.size();
    while (from <= last) {
        const qsizetype hit = text.indexOf(first, from);
        if (hit < 0 || hit > last)
            return -1;
        if (text.sliced(hit + 1, rest.size()) == rest)
            return hit;
        from = hit + 1;
    }
    return -1;
}

} // namespace Detail

} // namespace Quenvar
