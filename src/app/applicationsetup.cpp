/*
 * Sets the application and organization names that settings are stored under.
 */
#include "applicationsetup.h"

#include <QCoreApplication>

void SetUpApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("TolvaneDesk"));
    QCoreApplication::setOrganizationName(QStringLiteral("Fenwarde"));
}
