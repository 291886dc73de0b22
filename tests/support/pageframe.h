/*
 * Bytes every saved page starts and ends with, each line ended by CR LF, for tests to compare
 * against a page's frame.
 */
#pragma once

#include <QByteArray>

// The lines every page starts and ends with.
inline const QByteArray PageHeader = "<!-- Quenvar v.1.0 beta -->\r\n"
                                     "<!-- Made with Quenvar -->\r\n"
                                     "<html>\r\n"
                                     "<head>\r\n"
                                     "<title>Quenvar</title>\r\n"
                                     "</head>\r\n"
                                     "<body>\r\n";
inline const QByteArray PageFooter = "</body>\r\n</html>\r\n";
