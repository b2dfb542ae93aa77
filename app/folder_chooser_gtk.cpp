#include <gtk/gtk.h>

#include "app/folder_chooser.h"

namespace {

// Lives as long as its dialog; answers exactly once.
struct FolderChoice {
  std::function<void(const std::string&)> done;
  void answer(const std::string& path) {
    if (!done) return;
    auto call = std::move(done);
    done = nullptr;
    call(path);
  }
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  std::string path;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (chosen) path = chosen;
    g_free(chosen);
  }
  static_cast<FolderChoice*>(data)->answer(path);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Also when the window takes the dialog with it.
void on_destroy(GtkWidget*, gpointer data) {
  auto* choice = static_cast<FolderChoice*>(data);
  choice->answer(std::string());
  delete choice;
}

}  // namespace

void show_folder_chooser(GtkWidget* parent, const std::string& folder,
                         std::function<void(const std::string&)> done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      "Back Up To", GTK_WINDOW(parent), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  auto* choice = new FolderChoice{std::move(done)};
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), choice);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), choice);
  gtk_widget_show(dialog);
}
