#pragma once

// Makes Qt's own texts (standard buttons, file dialogs) Chinese like the rest of the interface:
// installs Qt's zh_CN translation from the system's Qt translations into the application. False
// when it is missing (Qt's texts then stay English) or no application exists yet.
bool InstallQtChineseTranslation();
