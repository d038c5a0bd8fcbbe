#pragma once

// TGlimmButtonAccessible: what assistive technology (a screen reader over AT-SPI, say) sees of
// a TGlimmButton2. Without it the painted button is an anonymous widget whose only action is
// to take the focus.
//
// - Role: a push button. Its name is its Caption (an accessibleName set on the widget wins);
//   its description is the tooltip.
// - Action "Press" (QAccessibleActionInterface::pressAction) clicks it as a mouse click does:
//   it raises OnClick. The action is offered only while the button's own Enabled flag is set,
//   and the state then says disabled; pressing it anyway does nothing.
// - A Checkable button also says checkable, and checked while it is Down. Qt's AT-SPI bridge
//   (Qt 6.4) has no toggle-button role for any role or state: there it stays a push button
//   whose checked state comes and goes.
//
// Whoever shows the buttons installs the factory (InstallFactory, idempotent) before making
// them; the button itself knows nothing of it. Qt creates and owns the interfaces. GUI thread
// only.

#include <QAccessibleWidget>

class TGlimmButton2;

class TGlimmButtonAccessible : public QAccessibleWidget {
 public:
  explicit TGlimmButtonAccessible(TGlimmButton2* button);

  // Registers the factory with QAccessible once per process; later calls do nothing.
  static void InstallFactory();

  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

 private:
  TGlimmButton2* Button() const;
};
