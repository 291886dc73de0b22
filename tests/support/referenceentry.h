#pragma once

#include "core/pagesettings.h"

#include <QLocale>
#include <QString>

// The entry of item built step by step as its definition gives it, each line ended by CR LF; empty
// when the item is skipped; letters change case as locale maps them. The reference the entry
// builder's quicker ways must match.
inline QString referenceEntry(const QString &item, const Quenvar::PageSettings &settings,
                              const QLocale &locale = QLocale::system())
{
    using Quenvar::CaseChoice;
    QString base = item;
    if (settings.StripChars) {
        for (const QChar c : QStringLiteral("\\/<>?*:|\""))
            base.remove(c);
    }
    const auto convert = [&locale](const QString &text, CaseChoice choice) {
        if (choice == CaseChoice::Upper)
            return locale.toUpper(text);
        if (choice == CaseChoice::Lower)
            return locale.toLower(text);
        return text;
    };
    const QString word = convert(base, settings.WordCase);
    if (settings.SkipEmpty && word.isEmpty())
        return {};
    QString link = convert(u'"' + settings.LinkPath + base + u'.' + settings.FileType + u'"',
                           settings.LinkCase);
    if (!settings.Target.isEmpty())
        link += QStringLiteral(" target=\"") + settings.Target + u'"';
    const QString anchor = QStringLiteral("<a href=") + link + u'>' + word + QStringLiteral("</a>");
    if (settings.UsePattern)
        return QString(settings.Pattern).replace(QStringLiteral("*href*"), anchor)
               + QStringLiteral("\r\n");
    return anchor + QStringLiteral("\r\n<br>\r\n");
}
