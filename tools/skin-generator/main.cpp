// quorva-skin-generator: draws the wizard's skins, check boxes, About ground
// and icon into res/. With --check it draws them again and compares with
// the files there, so stale committed pictures are noticed.
//   quorva-skin-generator RES_DIR
//   quorva-skin-generator --check RES_DIR
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>

#include "art.h"

namespace {

QString DoubleSizeName(const QString& file) {
    QString name = file;
    return name.insert(name.size() - 4, QStringLiteral("@2x"));
}

bool Write(const QString& path, const QImage& image) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool Matches(const QString& path, const QImage& drawn) {
    const QImage stored(path);
    if (stored.isNull()) {
        std::fprintf(stderr, "missing or unreadable: %s\n", qPrintable(path));
        return false;
    }
    const QImage a = stored.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a != drawn) {
        std::fprintf(stderr, "differs from what the generator draws: %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing text needs a GUI application but never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    bool check = false;
    QString resDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else {
            resDir = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (resDir.isEmpty()) {
        std::fprintf(stderr, "usage: quorva-skin-generator [--check] RES_DIR\n");
        return 2;
    }

    bool ok = true;
    int count = 0;
    for (const Artwork& art : AllArtwork()) {
        for (int scale : {1, 2}) {
            if (scale == 2 && !art.doubleSize) {
                continue;
            }
            const QString path =
                resDir + QLatin1Char('/') + (scale == 1 ? art.file : DoubleSizeName(art.file));
            const QImage image = Render(art, scale);
            ok = (check ? Matches(path, image) : Write(path, image)) && ok;
            ++count;
        }
    }
    // The scalable icon is text; --check compares it byte for byte.
    const QString svgPath = resDir + QStringLiteral("/icon/quorva.svg");
    const QByteArray svg = RenderIconSvg();
    QFile svgFile(svgPath);
    if (check) {
        if (!svgFile.open(QIODevice::ReadOnly) || svgFile.readAll() != svg) {
            std::fprintf(stderr, "missing or differs from what the generator draws: %s\n",
                         qPrintable(svgPath));
            ok = false;
        }
    } else if (!svgFile.open(QIODevice::WriteOnly) || svgFile.write(svg) != svg.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svgPath));
        ok = false;
    }
    ++count;
    std::printf("%s %d pictures in %s\n", check ? "checked" : "wrote", count, qPrintable(resDir));
    return ok ? 0 : 1;
}
