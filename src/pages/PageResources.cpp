/*
 * Reads the pictures, templates, icon, licence and font settings that are compiled into the
 * program as Qt resources. The dialog templates are parsed once, on the first lookup of a nonzero
 * id, into a function-local static that each later lookup walks. On a high-density screen the
 * pictures prefer a double-size "@2x" file and fall back to the plain one.
 */
#include "pages/PageResources.h"

#include <QFile>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// If the resource won't open, the result is an empty list, so every later nonzero lookup reports
// that its template is missing. A parse error is printed, but whatever templates were parsed are
// still kept.
std::vector<DialogTemplate> LoadTemplates() {
    QFile file(QStringLiteral(":/dialogs.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quorva: the dialog templates are missing from the program\n");
        return {};
    }
    const QByteArray text = file.readAll();
    std::string error;
    std::vector<DialogTemplate> templates =
        ParseDialogTemplates(std::string_view(text.constData(), text.size()), error);
    if (!error.empty()) {
        std::fprintf(stderr, "quorva: dialog templates: %s\n", error.c_str());
    }
    return templates;
}

// With a ratio above 1, the "@2x" file is marked as ratio 2 so its logical size is half its pixel
// size. When that file is missing, or the ratio is 1 or less, the plain file is returned, and it
// may be null.
QPixmap LoadPicture(const QString& name, qreal devicePixelRatio) {
    if (devicePixelRatio > 1.0) {
        QPixmap large(QStringLiteral(":/skins/%1@2x.png").arg(name));
        if (!large.isNull()) {
            large.setDevicePixelRatio(2.0);
            return large;
        }
    }
    return QPixmap(QStringLiteral(":/skins/%1.png").arg(name));
}

}  // namespace

const DialogTemplate& DialogTemplateOf(int id) {
    // The function returns a reference, so this fallback must be static to outlive the call.
    static const DialogTemplate empty{0, 284, 192, "", {}};
    if (id == 0) {
        return empty;  // a page without a template of its own
    }
    // The file is loaded once, on first use. Id 0 returns before this line, so it never causes the
    // file to load.
    static const std::vector<DialogTemplate> templates = LoadTemplates();
    // The search is linear, and the first entry with a matching id wins if ids repeat.
    for (const DialogTemplate& dialog : templates) {
        if (dialog.id == id) {
            return dialog;
        }
    }
    std::fprintf(stderr, "quorva: no dialog template %d\n", id);
    return empty;
}

QPixmap LoadBitmap(int id, qreal devicePixelRatio) {
    return LoadPicture(QString::number(id), devicePixelRatio);
}

QPixmap LoadAboutGround(qreal devicePixelRatio) {
    return LoadPicture(QStringLiteral("about"), devicePixelRatio);
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icon/quorva-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QByteArray LicenceText() {
    QFile file(QStringLiteral(":/licence-313.big5.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        // An empty array means the licence resource could not be opened.
        return {};
    }
    return file.readAll();
}

QFont ArialFont(int tenthsOfPoint) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK TC")});
    // A point is 96/72 pixel on the screens the pages were laid out for.
    font.setPixelSize(static_cast<int>(std::lround(tenthsOfPoint * 96.0 / 720.0)));
    return font;
}
