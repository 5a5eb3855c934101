#pragma once

#include "link/ServiceWindow.h"

class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace tervo {

class AppContext;

// The folder picker. The caller puts itself into CallerForm and shows the picker modally; OK writes
// the chosen folder into the caller's text box "txtDirSelect", Cancel leaves it as it was.
// Drive1 lists the roots of the mounted file systems, Dir1 the folders of the chosen root.
class frmDirSelect : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmDirSelect(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QTreeView* Dir1 = nullptr;
    QComboBox* Drive1 = nullptr;

    void Command1_Click();
    void Command2_Click();
    void Dir1_Click(const QModelIndex& index);
    void Drive1_Change();

private:
    void Form_Load();
    // Shows the folder in Dir1 and selects it.
    void setDirPath(const QString& path);
    void showPendingPath();

    QFileSystemModel* model_ = nullptr;
    // The folder to show until the user chooses another.
    QString pendingPath_;
};

} // namespace tervo
