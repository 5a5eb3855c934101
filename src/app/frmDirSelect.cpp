/*
 * Lets the user pick a folder and hands its path to the window held in CallerForm. Drive1 sets the
 * root that Dir1 shows, a click in Dir1 or a change of drive puts a path into Text1, and OK sends
 * the text of that field. The folder model fills in the background, so the start folder is kept in
 * pendingPath_ and shown again as folders arrive, until the user's first choice clears it.
 */
#include "app/frmDirSelect.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>

namespace tervo {

namespace {

// Run-time errors of the OK button, with the numbers and texts the error box shows.
constexpr int ErrNoObject = 91;
constexpr int ErrNoMember = 438;

// The roots of the mounted file systems that can be read, "/" first.
QStringList DriveRoots() {
    QStringList roots;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes)
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    // Sorting puts "/" ahead of the other absolute paths, since it is a prefix of each: "/mnt/b",
    // "/", "/boot" becomes "/", "/boot", "/mnt/b".
    roots.sort();
    if (!roots.contains(QDir::rootPath()))
        roots.prepend(QDir::rootPath());
    return roots;
}

} // namespace

frmDirSelect::frmDirSelect(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmDirSelect, 6015, 4740, "frm_flashMMC_039");
    Place(Frame1, this, "Frame1", {120, 60, 5775, 4560});
    Place(Text1, Frame1, "Text1", {120, 240, 5535, 315});
    Place(Dir1, Frame1, "Dir1", {120, 660, 5535, 2760});
    Place(Drive1, Frame1, "Drive1", {120, 3540, 5535, 315});
    Place(Command1, Frame1, "Command1", {3345, 4020, 1095, 375}, Caption::Literal(QStringLiteral("OK")));
    Place(Command2, Frame1, "Command2", {4560, 4020, 1095, 375}, "Txt_Close");
    // Filled before the signals are connected below, so the first entry becoming current does not
    // run Drive1_Change.
    Drive1->addItems(DriveRoots());

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    Dir1->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->hide();

    connect(Command1, &QPushButton::clicked, this, &frmDirSelect::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmDirSelect::Command2_Click);
    connect(Dir1, &QTreeView::clicked, this, &frmDirSelect::Dir1_Click);
    connect(Drive1, &QComboBox::currentIndexChanged, this, &frmDirSelect::Drive1_Change);
    // The folders are read in the background: the start folder is shown again as its parents arrive.
    connect(model_, &QFileSystemModel::directoryLoaded, this, &frmDirSelect::showPendingPath);

    Form_Load();
}

void frmDirSelect::Form_Load() {
    LocaliseWindow(ctx_, this);

    // The list opens at the current folder, on the file system that holds it.
    const QString start = QDir::currentPath();
    {
        // Keeps Drive1_Change from running here; setDirPath below sets the root and the text
        // itself.
        const QSignalBlocker block(Drive1);
        // findText gives -1 for a root that is not in the list; the entry already current then
        // stays chosen.
        const int drive = Drive1->findText(QStorageInfo(start).rootPath());
        if (drive >= 0)
            Drive1->setCurrentIndex(drive);
    }
    setDirPath(start);
}

void frmDirSelect::setDirPath(const QString& path) {
    // Must be set first: showPendingPath reads it now and again on each later directoryLoaded.
    pendingPath_ = QDir::cleanPath(path);
    Dir1->setRootIndex(model_->index(Drive1->currentText()));
    showPendingPath();
    Text1->setText(pendingPath_);
}

void frmDirSelect::showPendingPath() {
    if (pendingPath_.isEmpty())
        return;
    const QModelIndex index = model_->index(pendingPath_);
    // Opens the folders above the target, nearest first: for /home/a/b these are /home/a, /home
    // and /. The target itself stays closed.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        Dir1->expand(parent);
    Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void frmDirSelect::Dir1_Click(const QModelIndex& index) {
    // Without this the next directoryLoaded would move the selection from the clicked folder back
    // to the start folder.
    pendingPath_.clear();
    Text1->setText(model_->filePath(index));
}

void frmDirSelect::Drive1_Change() {
    const QString root = Drive1->currentText();
    // Cleared before the root changes, so that folders loading under the new root do not bring the
    // old start folder back.
    pendingPath_.clear();
    Dir1->setRootIndex(model_->index(root));
    Text1->setText(root);
}

void frmDirSelect::Command1_Click() {
    const CallerWrite written =
        WriteCallerControl(ctx_.get<CoreState>().CallerForm, QStringLiteral("txtDirSelect"), Text1->text());
    // After a failed write the picker stays open with its text, because accept is reached only
    // when the caller's control was written.
    if (written != CallerWrite::Written) {
        const bool noCaller = written == CallerWrite::NoCaller;
        // NoCaller gives 91 and any other failure 438, so the box reads, for instance, "91: Object
        // variable or With block variable not set".
        const int number = noCaller ? ErrNoObject : ErrNoMember;
        const QString description = noCaller
                                        ? QStringLiteral("Object variable or With block variable not set")
                                        : QStringLiteral("Object doesn't support this property or method");
        ctx_.ui().message("Error: Dir Selection\r\n", QStringLiteral("%1: %2").arg(number).arg(description),
                          MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    accept();
}

void frmDirSelect::Command2_Click() {
    reject();
}

} // namespace tervo
