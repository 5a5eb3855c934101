#include "app/VocPanel.h"

#include "core/AppContext.h"
#include "core/WindowKit.h"
#include "link/SubBus.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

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
    // Per sensor its choice button and, to the right of it, its frame: the gas list on the first row,
    // the user factor and the change button under it, the range and gas factor at the bottom. The
    // second sensor's pair follows the first's.
    constexpr int PairWidth = 5730;
    constexpr int Height = 1230;
    static constexpr const char* GasTypeCaptions[2] = {"Typ gazu sensora VOC 1:", "Typ gazu sensora VOC 2:"};
    for (int i = 0; i < 2; ++i) {
        const int left = i * PairWidth;
        Place(Option1, i, this, "Option1", {left + 60, 480, 255, 255});
        Option1[i]->setAutoExclusive(false); // the panel model says which one is chosen
        QGroupBox* frame = Place(Frame1, i, this, "Frame1", {left + 360, 0, 5310, Height});
        Place(Text1, i, frame, "Text1", {90, 150, 2550, 300},
              Caption::Literal(QString::fromUtf8(GasTypeCaptions[i])));
        Text1[i]->setReadOnly(true);
        Text1[i]->setFrame(false);
        Place(cboGazMie, i, frame, "cboGazMie", {2700, 135, 2520, 330});
        Place(lblActiv, i, frame, "lblActiv", {90, 540, 2550, 255},
              Caption::Literal(QStringLiteral("Aktywny sensor pomiarowy")));
        Place(Text2, i, frame, "Text2", {2700, 510, 1320, 330});
        Place(cmdZmGaz, i, frame, "cmdZmGaz", {4140, 495, 1080, 360},
              Caption::Literal(QStringLiteral("Zmień")));
        Place(Label1, i, frame, "Label1", {90, 900, 1680, 255},
              Caption::Literal(QStringLiteral("Zakres pomiarowy:")));
        Place(Label3, i, frame, "Label3", {1830, 900, 1170, 255});
        Place(Label2, i, frame, "Label2", {3240, 900, 1200, 255},
              Caption::Literal(QStringLiteral("Faktor gazu:")));
        Place(Label4, i, frame, "Label4", {4500, 900, 720, 255});

        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
        connect(cboGazMie[i], &QComboBox::activated, this, [this, i] { cboGazMie_Click(i); });
        connect(cmdZmGaz[i], &QPushButton::clicked, this, [this, i] { cmdZmGaz_Click(i); });
        connect(Text2[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            ctx_.get<SubBusState>().VocPanel.UserFactorText[i] = text;
        });
    }
    DesignWindow(this, "VocPanel", 2 * PairWidth, Height);
    LocaliseWindow(ctx_, this);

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
        cmdZmGaz[i]->setEnabled(model.ChangeEnabled && gasChangeAllowed_);
    }
}

void VocPanel::AllowGasChange(bool on) {
    gasChangeAllowed_ = on;
    Refresh();
}

} // namespace tervo
