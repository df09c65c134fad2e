/*
 * Builds the sign-in form without showing it on screen, hides the parts absent at start and
 * activates the layout, so that the field's centre is mapped from settled geometry.
 */
#include "SignInForm.h"
#include <QDialog>
#include <QLayout>
#include "ui_ZMVAuthentificationDialog.h"

QPoint signInFieldCentre(const char *name)
{
    QDialog dialog;
    Ui::ZMVAuthentificationDialog form;
    form.setupUi(&dialog);
    form.widgetCreationForm->hide();
    form.labelConditions->hide();
    form.comboboxLanguage->hide();
    form.widgetError->hide();
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    dialog.layout()->activate();
    auto *field = dialog.findChild<QWidget *>(QLatin1String(name));
    return field->mapTo(&dialog, field->rect().center());
}
