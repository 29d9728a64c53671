/*
 * Builds the temperature-range dialog. The constructor shows both member values with two decimals
 * in the edits, and the overridden accept reads the edits back into m_dMinimum and m_dMaximum just
 * before the dialog closes with OK.
 */
#include "dialogs/DlgSetTemperatureRange.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

CDlgSetTemperatureRange::CDlgSetTemperatureRange(QWidget* parent)
    : QDialog(parent), m_edMinimum(new QLineEdit(this)), m_edMaximum(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("设置曲线温度范围"));
    // Member initialisers have already run here, so the edits start as "0.00" and "50.00".
    m_edMinimum->setText(QString::asprintf("%.2f", m_dMinimum));
    m_edMaximum->setText(QString::asprintf("%.2f", m_dMaximum));

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("温度范围："), this));
    range->addWidget(m_edMinimum);
    range->addWidget(new QLabel(QStringLiteral("~"), this));
    range->addWidget(m_edMaximum);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    // OK goes through the override, so the texts are read before closing; Cancel leaves both
    // members at their earlier values.
    connect(ok, &QPushButton::clicked, this, &CDlgSetTemperatureRange::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addLayout(buttons);
}

void CDlgSetTemperatureRange::accept()
{
    // atof stops at the first character it cannot use: "12.5C" gives 12.5 and "abc" gives 0.
    m_dMinimum = std::atof(m_edMinimum->text().toStdString().c_str());
    m_dMaximum = std::atof(m_edMaximum->text().toStdString().c_str());
    QDialog::accept();
}
