#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "pages/DialogTemplate.h"

// Turns a template's control into its Qt widget, placed and sized from its
// dialog units, named "ctl<id>" (e.g. ctl1000; ctl-1 for a control without
// an id) and carrying its text as accessible name:
//   buttons -> QPushButton (the DEFPUSHBUTTON is the dialog's default),
//   EDITTEXT -> QPlainTextEdit when MULTILINE, else QLineEdit,
//   LTEXT/CTEXT -> QLabel, ICON -> QLabel with the application icon,
//   PROGRESS -> QProgressBar, OWNERDRAW -> CImgCheckButton,
//   LINKBUTTON -> flat QPushButton, LINK -> QLabel with a link.
// DISABLED and HIDDEN are applied.
QWidget* CreateTemplateControl(QWidget* parent, const ControlTemplate& control);

// The object name of a control id.
QString ControlName(int id);

// A caption with its "&" keyboard marks removed, for accessible names.
QString PlainCaption(const QString& caption);

// UTF-8 text for a multi-line edit box: CR LF and lone CR become line breaks.
QString EditBoxText(const std::string& utf8);
