#include "VocPanel.h"

#include "core/AppContext.h"
#include "core/Controls.h"
#include "link/SubBus.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tervo {

namespace {

// Black or red text of a control.
void SetTextRed(QWidget* w, bool red) {
    QPalette p = w->palette();
    const QColor colour = red ? QColor(255, 0, 0) : QColor(0, 0, 0);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

// A list shows the items of the model; refilled only when they changed, so the user's view stays.
void ShowList(QComboBox* list, const QList<GasListItem>& items, int selected) {
    const QSignalBlocker block(list);
    bool same = list->count() == items.size();
    for (int j = 0; same && j < items.size(); ++j)
        same = list->itemText(j) == items[j].text && list->itemData(j).toInt() == items[j].data;
    if (!same) {
        list->clear();
        for (const GasListItem& item : items)
            list->addItem(item.text, item.data);
    }
    list->setCurrentIndex(selected >= 0 && selected < items.size() ? selected : -1);
}

} // namespace

VocPanel::VocPanel(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("VocPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    for (int i = 0; i < 2; ++i) {
        Option1[i] = new QRadioButton(this);
        Option1[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        Option1[i]->setAutoExclusive(false); // the panel model says which one is chosen
        row->addWidget(Option1[i]);

        Frame1[i] = new QGroupBox(this);
        Frame1[i]->setObjectName(QStringLiteral("Frame1(%1)").arg(i));
        row->addWidget(Frame1[i]);
        auto* grid = new QGridLayout(Frame1[i]);
        grid->setContentsMargins(4, 2, 4, 2);

        Text1[i] = new QLineEdit(i == 0 ? QStringLiteral("Typ gazu sensora VOC 1:")
                                        : QStringLiteral("Typ gazu sensora VOC 2:"),
                                 Frame1[i]);
        Text1[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        Text1[i]->setReadOnly(true);
        Text1[i]->setFrame(false);
        cboGazMie[i] = new QComboBox(Frame1[i]);
        cboGazMie[i]->setObjectName(QStringLiteral("cboGazMie(%1)").arg(i));
        cboGazMie[i]->setMinimumContentsLength(18);
        cmdZmGaz[i] = new QPushButton(QStringLiteral("Zmień"), Frame1[i]);
        cmdZmGaz[i]->setObjectName(QStringLiteral("cmdZmGaz(%1)").arg(i));
        Text2[i] = new QLineEdit(Frame1[i]);
        Text2[i]->setObjectName(QStringLiteral("Text2(%1)").arg(i));
        Text2[i]->setMaximumWidth(70);
        lblActiv[i] = NewControl<QLabel>(Frame1[i], QStringLiteral("lblActiv(%1)").arg(i),
                                         QStringLiteral("Aktywny sensor pomiarowy"));
        Label1[i] = NewControl<QLabel>(Frame1[i], QStringLiteral("Label1(%1)").arg(i),
                                       QStringLiteral("Zakres pomiarowy:"));
        Label3[i] = NewControl<QLabel>(Frame1[i], QStringLiteral("Label3(%1)").arg(i), QString());
        Label2[i] = NewControl<QLabel>(Frame1[i], QStringLiteral("Label2(%1)").arg(i),
                                       QStringLiteral("Faktor gazu:"));
        Label4[i] = NewControl<QLabel>(Frame1[i], QStringLiteral("Label4(%1)").arg(i), QString());

        grid->addWidget(Text1[i], 0, 0);
        grid->addWidget(cboGazMie[i], 0, 1);
        grid->addWidget(Text2[i], 0, 2);
        grid->addWidget(cmdZmGaz[i], 0, 3);
        grid->addWidget(lblActiv[i], 1, 0);
        auto* values = new QHBoxLayout;
        values->addWidget(Label1[i]);
        values->addWidget(Label3[i]);
        values->addSpacing(12);
        values->addWidget(Label2[i]);
        values->addWidget(Label4[i]);
        values->addStretch();
        grid->addLayout(values, 1, 1, 1, 3);

        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
        connect(cboGazMie[i], &QComboBox::activated, this, [this, i] { cboGazMie_Click(i); });
        connect(cmdZmGaz[i], &QPushButton::clicked, this, [this, i] { cmdZmGaz_Click(i); });
        connect(Text2[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            ctx_.get<SubBusState>().VocPanel.UserFactorText[i] = text;
        });
    }
    row->addStretch();

    ctx_.get<SubBusState>().VocPanel.Changed = [this] { Refresh(); };
    Refresh();
}

VocPanel::~VocPanel() {
    ctx_.get<SubBusState>().VocPanel.Changed = nullptr;
}

void VocPanel::Option1_Click(int index) {
    ChooseVocPanel(ctx_, index);
}

void VocPanel::cboGazMie_Click(int index) {
    ChooseVocGas(ctx_, index, cboGazMie[index]->currentIndex());
}

void VocPanel::cmdZmGaz_Click(int index) {
    VocPanelModel& model = ctx_.get<SubBusState>().VocPanel;
    model.UserFactorText[index] = Text2[index]->text();
    model.Selected[index] = cboGazMie[index]->currentIndex();
    ChangeVocGas(ctx_, index);
}

void VocPanel::Refresh() {
    const VocPanelModel& model = ctx_.get<SubBusState>().VocPanel;
    for (int i = 0; i < 2; ++i) {
        ShowList(cboGazMie[i], model.GasLists[i], model.Selected[i]);
        SetTextRed(cboGazMie[i], model.ListTextRed[i]);
        SetTextRed(lblActiv[i], model.ActiveLabelRed[i]);
        Text2[i]->setVisible(model.UserFactorVisible[i]);
        if (Text2[i]->text() != model.UserFactorText[i])
            Text2[i]->setText(model.UserFactorText[i]);
        {
            const QSignalBlocker block(Option1[i]);
            Option1[i]->setChecked(model.ActivePanel == i);
        }
        // The chosen panel's controls are usable, the other's not; before a choice both are.
        Frame1[i]->setEnabled(model.ActivePanel < 0 || model.ActivePanel == i);
        cmdZmGaz[i]->setEnabled(model.ChangeEnabled);
    }
}

} // namespace tervo
