#pragma once

#include <QImage>
#include <QString>

// Where the page tests save their pictures for a person to look at:
// build/page-shots beside the test's folder (build/tests), or the folder
// QUORVA_PAGE_SHOTS names. Made when missing.
QString ShotsFolder();

// Saves the picture there as `name`.png; false when it could not be written.
bool SavePicture(const QImage& image, const QString& name);
