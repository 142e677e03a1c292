// The steps of the settings library that this DLL takes its own way,
// handed to the library when the DLL (or a program that runs its services)
// starts.
#pragma once

// Installs them: the substitution pairs of a font table are written by
// FontWriteSubstTable, which first deletes the pairs of the previous table;
// the head of a devmode built from defaults is marked as a common block
// (DevmodeInitCommonBlockUi); every setting file is loaded by SetFileLoadUi
// and every saved section written by SetFileTransferSectionUi.
void UiInstallLibraryHooks();
// Gives the library its own steps back (tests).
void UiRemoveLibraryHooks();
