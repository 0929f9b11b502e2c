#pragma once

#include <QByteArray>
#include <QFont>
#include <QIcon>
#include <QPixmap>

#include "pages/DialogTemplate.h"

// The resources compiled into the program (res/): dialog templates, skins,
// check-box images, the icon and the licence text.

// The template of a dialog id. An id the templates file does not hold is a
// fault of the program, reported on standard error; the answer is then an
// empty 284 × 192 template, as for id 0 (a page without a template).
const DialogTemplate& DialogTemplateOf(int id);

// A bitmap by resource id (308 ... 354), its double-size drawing when the
// screen is high-density. The pixmap's logical size is the bitmap's (640 × 480
// for the skins). Null for an id without a picture.
QPixmap LoadBitmap(int id, qreal devicePixelRatio);
// The About box's ground.
QPixmap LoadAboutGround(qreal devicePixelRatio);

// Application icon 128 at every size it is drawn in.
QIcon ApplicationIcon();

// The licence agreement, resource TXTFILE 313: Big5 bytes with CR LF.
QByteArray LicenceText();

// "Arial" at a point size given in tenths (160 = 16 pt), as the pages draw
// it at 96 dots per inch: Liberation Sans, which has Arial's metrics, with
// Noto Sans CJK TC for the Chinese characters.
QFont ArialFont(int tenthsOfPoint);
