#pragma once

// Makes Qt's own texts (standard buttons, file dialogs) Chinese like the rest of the interface:
// makes zh_CN Qt's default locale, so calendars, dates and numbers that Qt formats follow it,
// and installs Qt's zh_CN translation from the system's Qt translations into the application.
// False when the translation is missing (Qt's texts then stay English) or no application
// exists yet.
bool InstallQtChineseTranslation();
