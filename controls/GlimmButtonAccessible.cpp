#include "controls/GlimmButtonAccessible.h"

#include "controls/GlimmButton2.h"

namespace {

// Qt asks every factory once for each class name up an object's hierarchy; answering only for
// our own name leaves the rest of the hierarchy to Qt's defaults.
QAccessibleInterface* GlimmButtonFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(TGlimmButton2::staticMetaObject.className())) return nullptr;
  auto* button = qobject_cast<TGlimmButton2*>(object);
  return button ? new TGlimmButtonAccessible(button) : nullptr;
}

}  // namespace

TGlimmButtonAccessible::TGlimmButtonAccessible(TGlimmButton2* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

void TGlimmButtonAccessible::InstallFactory() {
  [[maybe_unused]] static const bool installed = [] {
    QAccessible::installFactory(GlimmButtonFactory);
    return true;
  }();
}

TGlimmButton2* TGlimmButtonAccessible::Button() const {
  return static_cast<TGlimmButton2*>(widget());
}

QAccessible::Role TGlimmButtonAccessible::role() const {
  return QAccessible::Button;
}

QAccessible::State TGlimmButtonAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  // The QWidget stays enabled so that Tab reaches the button; its own flag is what counts.
  if (!Button()->Enabled()) s.disabled = true;
  if (Button()->Checkable()) {
    s.checkable = true;
    s.checked = Button()->Down();
  }
  return s;
}

QString TGlimmButtonAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name && Button()->accessibleName().isEmpty()) return Button()->Caption();
  return QAccessibleWidget::text(t);
}

QStringList TGlimmButtonAccessible::actionNames() const {
  QStringList names;
  if (Button()->Enabled()) names << pressAction();
  return names << QAccessibleWidget::actionNames();
}

void TGlimmButtonAccessible::doAction(const QString& actionName) {
  if (actionName == pressAction()) {
    Button()->Click();
    return;
  }
  QAccessibleWidget::doAction(actionName);
}

QStringList TGlimmButtonAccessible::keyBindingsForAction(const QString& actionName) const {
  return QAccessibleWidget::keyBindingsForAction(actionName);
}
