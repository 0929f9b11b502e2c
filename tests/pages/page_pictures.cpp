/*
 * Picks the folder where page tests save pictures, from an environment variable or beside the test
 * binary, creates it, and writes each picture there as a PNG.
 */
#include "page_pictures.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>

QString ShotsFolder() {
    const QByteArray chosen = qgetenv("QUORVA_PAGE_SHOTS");
    const QString folder =
        chosen.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../page-shots")
                         : QString::fromLocal8Bit(chosen);
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

bool SavePicture(const QImage& image, const QString& name) {
    return image.save(ShotsFolder() + QStringLiteral("/%1.png").arg(name));
}
