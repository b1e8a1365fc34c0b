/*
 * Runs the updater's InitInstance, then exits with the exit code stored on the app.
 */
#include "updater/update_dialog.h"

int main() {
  updater::theApp.InitInstance();
  return updater::theApp.exitCode;
}
