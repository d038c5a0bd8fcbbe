// Tests of what assistive technology sees of TGlimmButton2: role, name, states and the press
// action, queried from Qt's accessibility layer directly. The announcements of changed state need
// a platform bridge that listens; the accessibility test of the main window checks them over
// AT-SPI.

#include "controls/GlimmButtonAccessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTimer>

#include "controls/GlimmButton2.h"

namespace {

// A window holding one button.
class GlimmButtonAccessibleTest : public ::testing::Test {
 protected:
  // The factory has to be in place before the first query for the button, since Qt keeps the
  // interface it creates for an object. The glow timer is stopped so that paint counts change only
  // through the tests.
  void SetUp() override {
    TGlimmButtonAccessible::InstallFactory();
    FButton = new TGlimmButton2(&FForm);
    FButton->SetCaption(QStringLiteral("New Simulation"));
    FButton->findChild<QTimer*>(QStringLiteral("glowTimer"))->stop();
    FButton->SetOnClick([this](QObject* sender) {
      ++FClicks;
      FSender = sender;
    });
    FForm.show();
  }

  // Qt owns the interface and keeps it registered, so it must not be deleted here.
  QAccessibleInterface* Face() const { return QAccessible::queryAccessibleInterface(FButton); }
  QAccessibleActionInterface* Actions() const { return Face()->actionInterface(); }
  QAccessible::State State() const { return Face()->state(); }
  // Calls the action directly and the tests read FClicks straight afterwards, so the click has to
  // be raised before doAction() returns.
  void Press() { Actions()->doAction(QAccessibleActionInterface::pressAction()); }

  QWidget FForm;
  TGlimmButton2* FButton = nullptr;
  int FClicks = 0;
  QObject* FSender = nullptr;
};

// The name is read again after each change, so it has to follow the caption rather than be stored
// when the interface is made. The tool tip supplies the description and leaves the name alone.
TEST_F(GlimmButtonAccessibleTest, IsAPushButtonNamedAfterItsCaption) {
  ASSERT_NE(Face(), nullptr);
  EXPECT_EQ(Face()->role(), QAccessible::Button);
  EXPECT_EQ(Face()->text(QAccessible::Name), QStringLiteral("New Simulation"));
  FButton->SetCaption(QStringLiteral("Show Trace"));
  EXPECT_EQ(Face()->text(QAccessible::Name), QStringLiteral("Show Trace"));
  FButton->setToolTip(QStringLiteral("Show Trace (Ctrl+T)"));
  EXPECT_EQ(Face()->text(QAccessible::Description), QStringLiteral("Show Trace (Ctrl+T)"));
  FButton->setAccessibleName(QStringLiteral("Trace"));
  EXPECT_EQ(Face()->text(QAccessible::Name), QStringLiteral("Trace")) << "an explicit name wins";
  // This is a copy taken at one moment; later changes to the button do not reach it.
  const QAccessible::State s = State();
  EXPECT_TRUE(s.focusable);
  EXPECT_FALSE(s.disabled);
  EXPECT_FALSE(s.checkable);
}

// The press action comes first in the list, and the handler gets the button itself as sender, just
// as with a mouse click.
TEST_F(GlimmButtonAccessibleTest, PressActionClicksOnceLikeTheMouse) {
  ASSERT_NE(Actions(), nullptr);
  EXPECT_EQ(Actions()->actionNames().first(), QAccessibleActionInterface::pressAction());
  Press();
  EXPECT_EQ(FClicks, 1);
  EXPECT_EQ(FSender, FButton);
  Press();
  EXPECT_EQ(FClicks, 2);
}

// The press is tried even though it is not offered, because a client may still hold an older list
// of actions. Enabling the button again must bring the action back.
TEST_F(GlimmButtonAccessibleTest, ADisabledButtonOffersNoPressAndIgnoresOne) {
  FButton->SetEnabled(false);
  EXPECT_TRUE(State().disabled);
  EXPECT_TRUE(State().focusable) << "Tab still reaches it";
  EXPECT_FALSE(Actions()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  Press();
  EXPECT_EQ(FClicks, 0);
  FButton->SetEnabled(true);
  EXPECT_FALSE(State().disabled);
  Press();
  EXPECT_EQ(FClicks, 1);
}

// Down is reported as checked only when the button is also checkable. Down is set first here, so
// SetCheckable(true) has to make the existing state visible to assistive technology, without a
// repaint.
TEST_F(GlimmButtonAccessibleTest, ACheckableButtonIsCheckedWhileDown) {
  EXPECT_FALSE(FButton->Checkable());
  FButton->SetDown(true);
  EXPECT_FALSE(State().checked) << "Down alone is only a colour";
  const int paints = FButton->PaintCount();
  FButton->SetCheckable(true);
  EXPECT_EQ(FButton->PaintCount(), paints) << "nothing on screen changes";
  EXPECT_TRUE(State().checkable);
  EXPECT_TRUE(State().checked);
  // The button stays checkable; only the checked state follows Down back to false.
  FButton->SetDown(false);
  EXPECT_FALSE(State().checked);
}

}  // namespace
