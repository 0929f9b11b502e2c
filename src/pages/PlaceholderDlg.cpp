#include "pages/PlaceholderDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/page_table.h"
#include "pages/PageResources.h"

PlaceholderDlg::PlaceholderDlg(int pageId, PageServices services, SharedRect* rect, QWidget* parent)
    : CKioskDialog(0, services, rect, parent), pageId_(pageId) {
    // The info is null for an id outside the table, and the title then shows "?".
    const PageInfo* info = FindPage(pageId);
    setObjectName(QStringLiteral("page%1").arg(pageId));
    SetBackground(309);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(80, 140, 40, 24);
    auto* title = new QLabel(QStringLiteral("%1  (頁 %2)")
                                 .arg(QString::fromUtf8(info ? info->className : "?"))
                                 .arg(pageId),
                             this);
    title->setFont(ArialFont(160));
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("此頁面尚未完成。"), this));
    layout->addStretch(1);
    for (const PageTransition& row : TransitionsOf(pageId)) {
        auto* line = new QHBoxLayout();
        auto* button = new QPushButton(QString::fromUtf8(row.event), this);
        // The result is written as 8 zero-padded hex digits, so a result of 0x1A gives
        // "result_0000001a".
        button->setObjectName(QStringLiteral("result_%1").arg(row.result, 8, 16, QLatin1Char('0')));
        // The result is copied into a local so the lambda captures the value, not the row
        // reference from the loop.
        const uint32_t result = row.result;
        connect(button, &QPushButton::clicked, this, [this, result] { EndPage(result); });
        line->addWidget(button);
        line->addWidget(new QLabel(QString::fromUtf8(row.condition), this), 1);
        layout->addLayout(line);
    }
    // This runs after every child widget and button has been added.
    InitPage(Placement::WhenSet);
}
