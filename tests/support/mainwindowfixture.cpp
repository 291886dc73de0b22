#include "mainwindowfixture.h"

#include <QFile>

MainWindowFixture::MainWindowFixture()
    : form(std::make_unique<Quenvar::Form1>(chooser, messages, pagePath()))
{
    form->show();
}

QString MainWindowFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}
