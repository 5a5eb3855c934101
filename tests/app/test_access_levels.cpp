#include "AppFixture.h"

#include "app/frmPassword.h"
#include "core/AccessLevels.h"

#include <QLineEdit>
#include <QPushButton>

using namespace tervo;
using namespace tervo::test;

namespace {

class AccessTest : public MainWindowFixture {
protected:
    // Answers the access dialog, when it opens, with the code (or Cancel when code is empty).
    void answerDialogWith(const QString& code) {
        ctx.ui().setModalHandler([this, code](QWidget* w) {
            auto* dialog = qobject_cast<frmPassword*>(w);
            if (!dialog)
                return; // the window the code opens, left open
            dialogCaption = dialog->windowTitle();
            if (code.isEmpty()) {
                dialog->Command1->click();
            } else {
                dialog->Text1->setText(code);
                dialog->OKButton->click();
            }
        });
    }
    void setLevels(bool service, bool factory) {
        core().ServiceMode = service;
        core().FactoryMode = factory;
    }
    QString dialogCaption;
};

TEST_F(AccessTest, CodesEnterTheirLevelsAndAWrongCodeLeavesBoth) {
    struct {
        const char* code;
        bool serviceBefore;
        bool service;
        bool factory;
        bool errorBox;
    } const cases[] = {
        {"472815", false, true, false, false},
        {"358172", false, true, true, false},
        {"472816", false, false, false, true},
        {"472815 ", false, false, false, true}, // compared exactly as text
        {"123", true, false, false, true},      // a wrong code drops a level that was on
    };
    openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLevels(c.serviceBefore, false);
        ctx.ui().clearShown();
        answerDialogWith(QString::fromLatin1(c.code));
        ctx.windows().open(QStringLiteral("frmPassword"), ShowStyle::Modal, window.get());
        EXPECT_EQ(core().ServiceMode, c.service);
        EXPECT_EQ(core().FactoryMode, c.factory);
        if (c.errorBox) {
            ASSERT_FALSE(ctx.ui().shown().isEmpty());
            const ShownMessage& box = ctx.ui().shown().at(0);
            EXPECT_EQ(box.textKey, "TxtMsg_003");
            EXPECT_EQ(box.title, "****");
            EXPECT_EQ(box.icon, MsgIcon::Critical);
        } else {
            EXPECT_TRUE(ctx.ui().shown().isEmpty());
        }
        // The menus follow the new level at once.
        EXPECT_EQ(window->mnuMode->isChecked(), c.service);
    }
}

TEST_F(AccessTest, ServiceModeItemTurnsTheLevelOffOrAsksForTheCode) {
    openWindow();
    window->UpdateMainMenus();

    // Off: the item asks for the code; the factory code gives both levels.
    answerDialogWith(QStringLiteral("358172"));
    window->mnuMode->trigger();
    EXPECT_TRUE(core().ServiceMode);
    EXPECT_TRUE(core().FactoryMode);
    EXPECT_TRUE(window->mnuMode->isChecked());
    EXPECT_EQ(dialogCaption, "Access code");

    // On: the item turns the service level off without a dialog; the factory level stays.
    dialogCaption.clear();
    window->mnuMode->trigger();
    EXPECT_FALSE(core().ServiceMode);
    EXPECT_TRUE(core().FactoryMode);
    EXPECT_FALSE(window->mnuMode->isChecked());
    EXPECT_TRUE(dialogCaption.isEmpty());
}

TEST_F(AccessTest, CertificateAtServiceLevelAsksForTheFactoryCode) {
    openWindow();
    setLevels(true, false);
    answerDialogWith(QStringLiteral("358172"));
    window->mnuCertifiacate_Click();
    EXPECT_EQ(dialogCaption, "Access code (FACTORY)");
    EXPECT_TRUE(core().FactoryMode);
    EXPECT_EQ(ctx.windows().requested(), QStringList({"frmPassword", "frmCertificate"}));
}

TEST_F(AccessTest, CancelKeepsTheLevels) {
    openWindow();
    setLevels(true, false);
    answerDialogWith(QString());
    window->mnuCertifiacate_Click();
    EXPECT_TRUE(core().ServiceMode);
    EXPECT_FALSE(core().FactoryMode);
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_F(AccessTest, CodesComeFromTheSettingsWhenSet) {
    writeIni(QStringLiteral("[Access]\r\nServiceCode=908070\r\nFactoryCode=\r\n"));
    // The setting replaces the service code; the empty factory setting keeps the usual code.
    EXPECT_EQ(CheckAccessCode(ctx, QStringLiteral("908070")), AccessLevel::Service);
    EXPECT_EQ(CheckAccessCode(ctx, QStringLiteral("472815")), AccessLevel::None);
    EXPECT_EQ(CheckAccessCode(ctx, QStringLiteral("358172")), AccessLevel::Factory);
    // An empty entry never matches the empty setting.
    EXPECT_EQ(CheckAccessCode(ctx, QString()), AccessLevel::None);

    // The code is never written back into the file.
    openWindow();
    answerDialogWith(QStringLiteral("908070"));
    window->mnuMode->trigger();
    EXPECT_TRUE(core().ServiceMode);
    window->close();
    EXPECT_FALSE(readIni().contains("472815"));
    EXPECT_EQ(readIni().count("908070"), 1);
}

TEST(AccessCommandLine, WordsSetTheirLevelsExactly) {
    struct {
        QStringList args;
        bool service;
        bool factory;
    } const cases[] = {
        {{}, false, false},
        {{"service"}, true, false},
        {{"factory"}, false, true},
        {{"service", "factory"}, true, true},
        {{"service factory"}, true, true}, // one argument holding both words
        {{"Service"}, false, false},
        {{"SERVICE", "Factory"}, false, false},
        {{"-service"}, false, false},
        {{"  factory  "}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u'|').toStdString());
        AppContext ctx;
        ctx.get<CoreState>().ServiceMode = true; // cleared first
        ctx.get<CoreState>().FactoryMode = true;
        ApplyCommandLineWords(ctx, c.args);
        EXPECT_EQ(ctx.get<CoreState>().ServiceMode, c.service);
        EXPECT_EQ(ctx.get<CoreState>().FactoryMode, c.factory);
    }
}

} // namespace
