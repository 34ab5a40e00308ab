// Numbers of the program's resources, shared by lumidrea.rc and the code that loads them.
#pragma once

#define IDI_LUMIDREA 1
#define IDC_INVISIBLE 130
#define IDS_APP_TITLE 57344
