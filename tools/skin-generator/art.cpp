/*
 * Draws the wizard's page skins, check boxes, About ground and application icon with QPainter in
 * fixed logical coordinates. AllArtwork pairs each output path with its logical size and a draw
 * function. Render paints one of them into a transparent image scaled by a whole factor, and
 * RenderIconSvg paints the icon into SVG. Every page draws PageGround first and adds its own
 * content below the header rule; the icon is drawn on a 256 grid that callers scale.
 */
#include "art.h"

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QSvgGenerator>

namespace {

// The wizard's colours: a calm night blue that white text reads well on,
// with a warm amber and a teal for the few accents.
const QColor kNightTop(0x0F, 0x2C, 0x4A);
const QColor kNightBottom(0x13, 0x40, 0x66);
const QColor kHeader(0x0A, 0x20, 0x38);
const QColor kAmber(0xF2, 0xA9, 0x3B);
const QColor kLightAmber(0xF7, 0xCF, 0x8A);
const QColor kTeal(0x2F, 0xB3, 0xA3);
const QColor kSoftWhite(0xDC, 0xE7, 0xF2);
const QColor kMuted(0xA9, 0xBF, 0xD3);
const QColor kPaper(0xE8, 0xEF, 0xF6);

// Families are listed in order of preference, the second supplying CJK glyphs. Pixel sizes are in
// the painter's logical units, so text scales with Render's factor just like the shapes.
QFont TextFont(int pixels, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK TC")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Leaves the font and pen set on the painter, so later shape drawing sets its own pen. By default
// text wraps inside box from its top-left corner.
void Text(QPainter& p, const QRectF& box, const QString& text, int pixels, const QColor& colour,
          bool bold = false, int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap) {
    p.setFont(TextFont(pixels, bold));
    p.setPen(colour);
    p.drawText(box, flags, text);
}

// A map pin: a drop with a hole, its point at `tip`.
void Pin(QPainter& p, QPointF tip, qreal height, const QColor& colour) {
    // r is 0.36 of height and the circle's centre sits height - r above the tip, so the circle's
    // top is exactly height above the tip. For height 28, r is 10.08 and the centre is 17.92 up.
    const qreal r = height * 0.36;
    const QPointF centre(tip.x(), tip.y() - height + r);
    QPainterPath drop;
    drop.moveTo(tip);
    drop.cubicTo(tip.x() - r * 0.35, tip.y() - height * 0.35, centre.x() - r, centre.y() + r * 0.6,
                 centre.x() - r, centre.y());
    // From the circle's left side the arc sweeps 180 degrees over the top to its right side, where
    // the second curve leads back to the tip.
    drop.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 180, -180);
    drop.cubicTo(centre.x() + r, centre.y() + r * 0.6, tip.x() + r * 0.35, tip.y() - height * 0.35,
                 tip.x(), tip.y());
    QPainterPath hole;
    hole.addEllipse(centre, r * 0.42, r * 0.42);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The subtracted hole stays unpainted, so whatever is under the pin shows through.
    p.drawPath(drop.subtracted(hole));
}

// The plain QUORVA wordmark with the wizard's name under it.
void Wordmark(QPainter& p, QPointF at, int pixels) {
    QFont font = TextFont(pixels, true);
    // The extra letter spacing is 0.14 of the pixel size, about 4 pixels at 30.
    font.setLetterSpacing(QFont::AbsoluteSpacing, pixels * 0.14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(at.x(), at.y(), 400, pixels * 1.3), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("QUORVA"));
}

// The ground every page skin shares: night-blue field, a header band with
// the wordmark and a route to a pin, an amber rule under the header.
// White text goes below the rule (y 106 on).
void PageGround(QPainter& p, const QString& subtitle = QStringLiteral("車載導航圖資更新精靈")) {
    // The gradient spans the full 480 pixels. The header band (0 to 104) and the 2-pixel rule (104
    // to 106) are painted over it.
    QLinearGradient field(0, 0, 0, 480);
    field.setColorAt(0, kNightTop);
    field.setColorAt(1, kNightBottom);
    p.fillRect(QRectF(0, 0, 640, 480), field);

    p.fillRect(QRectF(0, 0, 640, 104), kHeader);
    p.fillRect(QRectF(0, 104, 640, 2), kAmber);

    Wordmark(p, QPointF(80, 22), 30);
    Text(p, QRectF(80, 64, 340, 24), subtitle, 15, kMuted);

    // A route from a start point to the destination pin, right of the name.
    QPainterPath route;
    // The route starts at the ring drawn at (440, 80) and ends at (590, 34), just above the pin's
    // tip at (592, 38).
    route.moveTo(440, 80);
    route.cubicTo(490, 84, 500, 50, 540, 54);
    route.cubicTo(572, 57, 580, 38, 590, 34);
    QPen dashes(kTeal, 3, Qt::DashLine, Qt::RoundCap);
    // Dash lengths are in pen widths, so with the 3-pixel pen the dashes are 6 pixels and the gaps
    // 6.6 pixels before the round caps extend them.
    dashes.setDashPattern({2.0, 2.2});
    p.setPen(dashes);
    p.setBrush(Qt::NoBrush);
    p.drawPath(route);
    // The start ring is drawn after the route, so it covers the route's first dash.
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(kHeader);
    p.drawEllipse(QPointF(440, 80), 5, 5);
    Pin(p, QPointF(592, 38), 28, kAmber);
}

// Every hint shares x 80, width 500 and light amber; pages pass only the top.
void Hint(QPainter& p, qreal top, const QString& text) {
    Text(p, QRectF(80, top, 500, 26), text, 16, kLightAmber);
}

void DrawWelcome(QPainter& p) {
    PageGround(p);
    Text(p, QRectF(80, 146, 500, 36), QStringLiteral("歡迎使用 QUORVA 車載式導航更新精靈"), 25,
         Qt::white, true);
    Text(p, QRectF(80, 196, 500, 26),
         QStringLiteral("本精靈會一步一步帶您更新導航記憶卡上的地圖："), 17, kSoftWhite);
    const QString steps[] = {
        QStringLiteral("找到您的導航記憶卡"),
        QStringLiteral("下載並檢查最新的地圖資料"),
        QStringLiteral("安裝到記憶卡，並保留您的個人資料"),
    };
    // Rows are 42 pixels apart, with tops at 238, 280 and 322. Each number's 26 × 26 box starts at
    // (81, top + 1), so its centre (94, top + 14) is the disc's centre and AlignCenter puts the
    // digit inside the disc.
    for (int i = 0; i < 3; ++i) {
        const qreal top = 238 + 42 * i;
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawEllipse(QPointF(94, top + 14), 13, 13);
        Text(p, QRectF(81, top + 1, 26, 26), QString::number(i + 1), 16, kHeader, true,
             Qt::AlignCenter);
        Text(p, QRectF(120, top, 440, 28), steps[i], 18, Qt::white);
    }
    Hint(p, 372, QStringLiteral("請先將導航記憶卡插入電腦，然後按「下一步」。"));
}

// Just the shared ground with its default subtitle.
void DrawPage(QPainter& p) {
    PageGround(p);
}

// A notebook computer with a memory card on its way into the side slot.
void DrawInsertCard(QPainter& p) {
    PageGround(p);
    Text(p, QRectF(80, 136, 500, 34), QStringLiteral("請將導航記憶卡插入電腦"), 24, Qt::white,
         true);

    // The lid with a little map on its screen.
    p.setPen(QPen(kMuted, 2));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(176, 184, 232, 150), 8, 8);
    const QRectF screen(188, 196, 208, 126);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1D, 0x5A, 0x85));
    p.drawRect(screen);
    // The clip keeps the roads inside the screen. save and restore drop it again, so the pin drawn
    // afterwards is not clipped.
    p.save();
    p.setClipRect(screen);
    p.setPen(QPen(QColor(0x5E, 0x92, 0xB8), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(188, 290), QPointF(396, 236));
    p.drawLine(QPointF(250, 196), QPointF(300, 322));
    p.setPen(QPen(QColor(0x5E, 0x92, 0xB8), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(330, 196), QPointF(360, 322));
    p.setPen(QPen(kTeal, 4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath route;
    route.moveTo(214, 284);
    route.lineTo(284, 266);
    route.lineTo(308, 230);
    p.setBrush(Qt::NoBrush);
    p.drawPath(route);
    p.restore();
    // The pin's tip at (308, 232) sits next to the route's end at (308, 230).
    Pin(p, QPointF(308, 232), 26, kAmber);

    // The base, seen a little from the front, with the card slot on its side.
    QPainterPath base;
    // The base is a trapezoid whose front edge (138 to 446) is wider than the lid. A 10-pixel
    // strip is drawn below it as the front face.
    base.moveTo(176, 334);
    base.lineTo(408, 334);
    base.lineTo(446, 356);
    base.lineTo(138, 356);
    base.closeSubpath();
    p.setPen(QPen(kMuted, 2));
    p.setBrush(QColor(0xC9, 0xD6, 0xE3));
    p.drawPath(base);
    p.setBrush(QColor(0xA9, 0xBA, 0xCB));
    p.drawRoundedRect(QRectF(138, 356, 308, 10), 4, 4);
    // The card slot at the right end of the front edge.
    p.setPen(Qt::NoPen);
    p.setBrush(kHeader);
    // The slot spans x 414 to 444 in the front strip. The arrow below runs from x 470 to its head
    // at x 452, just right of the slot.
    p.drawRoundedRect(QRectF(414, 358.5, 30, 5), 2, 2);

    // The card, lying flat with its amber label, and an arrow into the slot.
    QPainterPath card;
    // The card's outline has one corner cut, from (512, 346) to (522, 356).
    card.moveTo(478, 346);
    card.lineTo(512, 346);
    card.lineTo(522, 356);
    card.lineTo(522, 376);
    card.lineTo(478, 376);
    card.closeSubpath();
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0x26, 0x3D, 0x55));
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawRect(QRectF(484, 354, 24, 16));
    p.setPen(QPen(kLightAmber, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(470, 361), QPointF(452, 361));
    p.drawLine(QPointF(459, 354), QPointF(452, 361));
    p.drawLine(QPointF(459, 368), QPointF(452, 361));

    Hint(p, 384, QStringLiteral("插入後精靈會自動繼續，也可以按「下一步」重新偵測。"));
}

void DrawReleaseNotes(QPainter& p) {
    PageGround(p);
    // The title starts at x 32 and y 124, further left and higher than the titles on the other
    // pages.
    Text(p, QRectF(32, 124, 560, 32), QStringLiteral("地圖更新內容說明"), 22, Qt::white, true);
}

// The option page: both check-box captions, or only the first for packages
// that cannot keep the recent destinations.
void DrawOptions(QPainter& p, bool recentToo) {
    PageGround(p);
    Text(p, QRectF(80, 130, 500, 34), QStringLiteral("請選擇要保留的個人資料"), 23, Qt::white,
         true);
    // Both caption rows are 33 pixels high, the size of the check-box images. Captions start at x
    // 112, while the page's other text starts at x 80.
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    Text(p, QRectF(112, 186, 440, 33), QStringLiteral("保留我的最愛地點"), 20, Qt::white, false,
         flags);
    if (recentToo) {
        Text(p, QRectF(112, 230, 440, 33), QStringLiteral("保留最近的目的地"), 20, Qt::white, false,
             flags);
    } else {
        // Without the second option, its row holds a smaller muted note that starts at x 80.
        Text(p, QRectF(80, 230, 500, 33), QStringLiteral("此更新資料包無法保留最近的目的地。"), 16,
             kMuted, false, flags);
    }
    Text(p, QRectF(80, 292, 480, 60),
         QStringLiteral("勾選的資料會在更新前備份到電腦，安裝完成後再放回記憶卡。"), 16,
         kSoftWhite);
    Hint(p, 372, QStringLiteral("按「下一步」開始安裝到記憶卡。"));
}

void DrawInstall(QPainter& p) {
    PageGround(p);
    Text(p, QRectF(80, 128, 500, 32), QStringLiteral("安裝更新資料到記憶卡"), 22, Qt::white, true);
    // Labels for the update's title and the card line the page paints to their right.
    const int flags = Qt::AlignRight | Qt::AlignVCenter;
    // Both boxes span x 40 to 140, so the right-aligned labels all end at x 140.
    Text(p, QRectF(40, 170, 100, 31), QStringLiteral("更新版本："), 15, kMuted, false, flags);
    Text(p, QRectF(40, 213, 100, 32), QStringLiteral("記憶卡："), 15, kMuted, false, flags);
    Text(p, QRectF(80, 300, 500, 26), QStringLiteral("安裝期間請勿拔出記憶卡，也不要關閉電腦。"),
         16, kLightAmber);
}

void DrawCheckBox(QPainter& p, bool checked) {
    // The 26-pixel box is inset 3.5 in the 33 × 33 image, leaving the same 3.5 margin on the far
    // side for the 2-pixel border.
    const QRectF box(3.5, 3.5, 26, 26);
    if (checked) {
        p.setPen(QPen(kAmber, 2));
        p.setBrush(kAmber);
        p.drawRoundedRect(box, 5, 5);
        QPainterPath tick;
        // The tick is drawn in the header colour over the amber fill.
        tick.moveTo(9.5, 16.5);
        tick.lineTo(14.5, 22);
        tick.lineTo(23.5, 10.5);
        p.setPen(QPen(kHeader, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(Qt::white, 2));
        // An unchecked box gets a white border and a white fill with alpha 28, so the page shows
        // through it.
        p.setBrush(QColor(255, 255, 255, 28));
        p.drawRoundedRect(box, 5, 5);
    }
}

// The application icon, drawn on a 256 grid: a night-blue tile with a route
// to an amber pin.
void DrawIcon(QPainter& p) {
    // The gradient runs corner to corner across the 256 grid, while the tile is inset 8 on each
    // side.
    QLinearGradient tile(0, 0, 256, 256);
    tile.setColorAt(0, QColor(0x17, 0x4A, 0x75));
    tile.setColorAt(1, kHeader);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 52, 52);
    QPainterPath route;
    route.moveTo(58, 198);
    route.cubicTo(110, 200, 96, 130, 146, 128);
    route.cubicTo(178, 127, 180, 104, 184, 92);
    p.setPen(QPen(kTeal, 18, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(route);
    p.setPen(QPen(Qt::white, 12));
    p.setBrush(kHeader);
    p.drawEllipse(QPointF(58, 198), 16, 16);
    // For height 92 the 0.36 ratio gives r 33.12 and a centre at y 118 - 92 + 33.12 = 59.12. The
    // route's end at (184, 92) falls under the drop, which is drawn last.
    Pin(p, QPointF(186, 118), 92, kAmber);
}

// The About box's ground, 495 × 185: the page colours without the header.
void DrawAbout(QPainter& p) {
    QLinearGradient field(0, 0, 0, 185);
    field.setColorAt(0, kNightTop);
    field.setColorAt(1, kNightBottom);
    p.fillRect(QRectF(0, 0, 495, 185), field);
    // A 4-pixel amber rule along the top takes the place of the page header.
    p.fillRect(QRectF(0, 0, 495, 4), kAmber);
}

}  // namespace

std::vector<Artwork> AllArtwork() {
    std::vector<Artwork> all = {
        {QStringLiteral("skins/308.png"), 640, 480, DrawWelcome},
        {QStringLiteral("skins/309.png"), 640, 480, DrawPage},
        {QStringLiteral("skins/310.png"), 640, 480, DrawInsertCard},
        {QStringLiteral("skins/337.png"), 640, 480, DrawReleaseNotes},
        {QStringLiteral("skins/338.png"), 640, 480, [](QPainter& p) { DrawOptions(p, true); }},
        {QStringLiteral("skins/354.png"), 640, 480, [](QPainter& p) { DrawOptions(p, false); }},
        {QStringLiteral("skins/341.png"), 640, 480, DrawInstall},
        {QStringLiteral("skins/339.png"), 33, 33, [](QPainter& p) { DrawCheckBox(p, false); }},
        {QStringLiteral("skins/340.png"), 33, 33, [](QPainter& p) { DrawCheckBox(p, true); }},
        {QStringLiteral("skins/about.png"), 495, 185, DrawAbout},
    };
    // Each icon size reuses DrawIcon by scaling the 256 grid; the 16-pixel icon draws at 16 / 256
    // = 0.0625.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        all.push_back({QStringLiteral("icon/quorva-%1.png").arg(size), size, size,
                       [size](QPainter& p) {
                           p.scale(size / 256.0, size / 256.0);
                           DrawIcon(p);
                       },
                       false});
    }
    return all;
}

// The view box matches DrawIcon's 256 grid. The painter is ended before the buffer is read, so the
// generator has written the whole document.
QByteArray RenderIconSvg() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("QUORVA"));
    QPainter painter(&svg);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawIcon(painter);
    painter.end();
    return buffer.data();
}

// The image is scaled by scale in both directions and so is the painter, so draw functions keep
// their logical coordinates. A 640 × 480 skin at scale 2 gives a 1280 × 960 image.
QImage Render(const Artwork& art, int scale) {
    QImage image(art.width * scale, art.height * scale, QImage::Format_ARGB32_Premultiplied);
    // The image starts transparent, so areas that no draw call covers stay transparent, such as
    // the icon tile's rounded corners and the check box's margins.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    art.draw(painter);
    painter.end();
    return image;
}
