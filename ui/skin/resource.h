/* Resource ids of update.exe: dialogs, their controls, the skin bitmaps and the icon.
   Read by both the resource compiler and C++, so it holds #defines only. */
#ifndef UI_SKIN_RESOURCE_H
#define UI_SKIN_RESOURCE_H

/* Dialog templates. */
#define IDD_SETTINGS 100
#define IDD_MAIN 129
#define IDD_MANUAL_DOWNLOAD 226
#define IDD_EDITION 230

#define IDI_UPDATE 128

/* Backgrounds; the window shapes come from them too. */
#define IDB_MAIN_SKIN 207
#define IDB_PANEL_SKIN_1 235
#define IDB_PANEL_SKIN_2 237
#define IDB_PANEL_SKIN_3 239
#define IDB_SETTINGS_SKIN 212
#define IDB_EDITION_SKIN 232
#define IDB_MANUAL_DOWNLOAD_SKIN 228

/* Button strips of the main dialog: the wide set (133 x 50 frames, tiles 21 x 23)
   and the narrow set (63 x 30 frames, tabs 16 x 14 in three frames). */
#define IDB_START_WIDE 242
#define IDB_SETTINGS_WIDE 247
#define IDB_EXIT_WIDE 249
#define IDB_UPDATE_WIDE 241
#define IDB_MINIMISE_WIDE 248
#define IDB_CLOSE_WIDE 240
#define IDB_START_NARROW 208
#define IDB_SETTINGS_NARROW 210
#define IDB_EXIT_NARROW 209
#define IDB_UPDATE_NARROW 223
#define IDB_MINIMISE_NARROW 225
#define IDB_CLOSE_NARROW 224

/* Button strips of the side dialogs: 94 x 36 and 63 x 29 frames. */
#define IDB_OK 213
#define IDB_BROWSE 215
#define IDB_CANCEL 214
#define IDB_DOWNLOAD 227
#define IDB_DOWNLOAD_CLOSE 229

#define IDB_PROGRESS_TROUGH 251
#define IDB_PROGRESS_FILL 253

/* Main dialog (IDCANCEL 2 is its exit button). */
#define IDC_STATUS_TEXT 1001
#define IDC_PROGRESS 1003
#define IDC_BROWSER 1008
#define IDC_START 1010
#define IDC_GAME_SETTINGS 1013
#define IDC_UPDATE 1020
#define IDC_MINIMISE 1021
#define IDC_CLOSE 1022
#define IDC_SERVER_1 1036
#define IDC_SERVER_2 1037

/* Settings dialog (with IDOK 1 and IDCANCEL 2). */
#define IDC_RESOLUTION_800 1014
#define IDC_RESOLUTION_1024 1015
#define IDC_WINDOWED 1016
#define IDC_FULL_SCREEN 1017
#define IDC_SCREENSHOT_FOLDER 1018
#define IDC_BROWSE 1019

/* Edition dialog. */
#define IDC_EDITION_LIST 1009
#define IDC_EDITION_LIST_2 1010
#define IDC_EDITION_OK 1030
#define IDC_EDITION_CANCEL 1031
#define IDC_EDITION_BROWSER 1032
#define IDC_FREE_ZONE 1034
#define IDC_EDITION_CHOICE_2 1035

/* Manual download dialog. */
#define IDC_DOWNLOAD 1023
#define IDC_DOWNLOAD_CLOSE 1024
#define IDC_DOWNLOAD_TEXT 1026

#endif
