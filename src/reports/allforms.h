#pragma once
// Every statistical form the program prints, for the menu and the command line.
#include "reports/monitoringforms.h"
#include "reports/resultsforms.h"
#include "reports/studentforms.h"

inline QList<PrintedForm> AllForms()
{
    return ResultsForms() + StudentForms() + MonitoringForms();
}

// The forms' templates live in the window's library; whoever prints a form registers them first.
inline void RegisterFormTemplates()
{
    RegisterResultsFormTemplates();
    RegisterStudentFormTemplates();
}
