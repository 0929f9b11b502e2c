#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

// One picture the wizard carries: its file name under res/, its size in
// logical pixels and how to draw it in those coordinates.
struct Artwork {
    QString file;  // "skins/309.png"; the double-size copy gets "@2x" before ".png"
    int width;
    int height;
    std::function<void(QPainter&)> draw;
    bool doubleSize = true;  // also drawn at twice the size for high-density screens
};

// Every picture, in a fixed order.
std::vector<Artwork> AllArtwork();

// The application icon as SVG, for desktops that scale it (icon/quorva.svg).
QByteArray RenderIconSvg();

// Draws a picture at `scale` times its logical size on a transparent image.
QImage Render(const Artwork& art, int scale);
