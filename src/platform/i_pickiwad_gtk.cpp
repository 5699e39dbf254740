// The GTK picker: a window listing the base games found, with the default
// one selected.

#include "platform/i_pickiwad.h"

#include <gtk/gtk.h>

#include <cstring>

#include "console/c_cvars.h"
#include "core/stringformat.h"
#include "core/version.h"
#include "resourcefiles/d_iwad.h"
#include "platform/i_gtkerrortrap.h"

EXTERN_CVAR(Bool, queryiwad)

namespace
{

enum
{
	COL_FILE,
	COL_NAME,
	COL_INDEX,
	NUM_COLS
};

// How the dialog ended; it runs until Ended is set.
struct FPicker
{
	GtkTreeView *List = nullptr;
	bool Ended = false;
	bool Confirmed = false;
};

void Confirm(FPicker *picker)
{
	// OK with no row selected has nothing to answer; the dialog stays.
	if (picker->Ended || !gtk_tree_selection_get_selected(gtk_tree_view_get_selection(picker->List), nullptr, nullptr))
		return;
	picker->Ended = true;
	picker->Confirmed = true;
}

void Cancel(FPicker *picker)
{
	picker->Ended = true;
}

gboolean OnDelete(GtkWidget *, GdkEvent *, gpointer data)
{
	Cancel(static_cast<FPicker *>(data));
	// The window is destroyed once the dialog has been read.
	return TRUE;
}

// A window destroyed from outside (its X window gone) ends the dialog too.
void OnDestroy(GtkWidget *, gpointer data)
{
	Cancel(static_cast<FPicker *>(data));
}

gboolean OnKey(GtkWidget *, GdkEventKey *event, gpointer data)
{
	if (event->keyval != GDK_KEY_Escape)
		return FALSE;
	Cancel(static_cast<FPicker *>(data));
	return TRUE;
}

gboolean OnListButton(GtkWidget *, GdkEventButton *event, gpointer data)
{
	if (event->type == GDK_2BUTTON_PRESS)
		Confirm(static_cast<FPicker *>(data));
	return FALSE;
}

// Return in the list: the list consumes the key itself, so its activation
// stands for the default button.
void OnRowActivated(GtkTreeView *, GtkTreePath *, GtkTreeViewColumn *, gpointer data)
{
	Confirm(static_cast<FPicker *>(data));
}

void OnOK(GtkButton *, gpointer data)
{
	Confirm(static_cast<FPicker *>(data));
}

void OnCancel(GtkButton *, gpointer data)
{
	Cancel(static_cast<FPicker *>(data));
}

GtkWidget *MakeList(FPicker &picker, WadStuff *wads, int numwads, int defaultiwad)
{
	GtkListStore *store = gtk_list_store_new(NUM_COLS, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT);
	GtkTreeIter defaultrow;
	bool hasdefault = false;
	for (int i = 0; i < numwads; ++i)
	{
		GtkTreeIter row;
		gtk_list_store_append(store, &row);
		gtk_list_store_set(store, &row, COL_FILE, FileNameOnly(wads[i].WadPath), COL_NAME, wads[i].WadTitle.GetChars(),
		    COL_INDEX, i, -1);
		if (i == defaultiwad)
		{
			defaultrow = row;
			hasdefault = true;
		}
	}

	GtkWidget *list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
	// The view holds its own reference.
	g_object_unref(store);
	picker.List = GTK_TREE_VIEW(list);
	gtk_tree_view_insert_column_with_attributes(picker.List, -1, "IWAD", gtk_cell_renderer_text_new(), "text", COL_FILE,
	    nullptr);
	gtk_tree_view_insert_column_with_attributes(picker.List, -1, "Game", gtk_cell_renderer_text_new(), "text", COL_NAME,
	    nullptr);
	GtkTreeSelection *selection = gtk_tree_view_get_selection(picker.List);
	gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
	if (hasdefault)
		gtk_tree_selection_select_iter(selection, &defaultrow);

	g_signal_connect(list, "button-press-event", G_CALLBACK(OnListButton), &picker);
	g_signal_connect(list, "row-activated", G_CALLBACK(OnRowActivated), &picker);
	return list;
}

// The check button and the OK and Cancel buttons.
GtkWidget *MakeBottom(FPicker &picker, GtkWidget *window, GtkWidget **checkbutton, bool showwin)
{
	GtkWidget *bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
	*checkbutton = gtk_check_button_new_with_label("Don't ask me this again");
	gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(*checkbutton), !showwin);
	gtk_box_pack_start(GTK_BOX(bottom), *checkbutton, FALSE, FALSE, 0);

	GtkWidget *buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
	gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
	gtk_box_set_spacing(GTK_BOX(buttons), 10);
	gtk_box_pack_end(GTK_BOX(bottom), buttons, FALSE, FALSE, 0);

	GtkWidget *ok = gtk_button_new_with_label("OK");
	gtk_box_pack_start(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
	gtk_widget_set_can_default(ok, TRUE);
	gtk_window_set_default(GTK_WINDOW(window), ok);
	g_signal_connect(ok, "clicked", G_CALLBACK(OnOK), &picker);

	GtkWidget *cancel = gtk_button_new_with_label("Cancel");
	gtk_box_pack_start(GTK_BOX(buttons), cancel, FALSE, FALSE, 0);
	g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), &picker);
	return bottom;
}

} // namespace

bool I_GtkAvailable()
{
	static const bool available = gtk_init_check(nullptr, nullptr);
	return available;
}

int I_PickIWad_Gtk(WadStuff *wads, int numwads, bool showwin, int defaultiwad)
{
	FPicker picker;

	char caption[100];
	mysnprintf(caption, sizeof(caption), "THYRREL %s: Select an IWAD to use", GetVersionString());
	GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	gtk_window_set_title(GTK_WINDOW(window), caption);
	gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
	gtk_window_set_gravity(GTK_WINDOW(window), GDK_GRAVITY_CENTER);
	gtk_container_set_border_width(GTK_CONTAINER(window), 10);
	g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &picker);
	g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &picker);
	g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), &picker);
	// Held until the answer is read, whoever destroys the window.
	g_object_ref_sink(window);

	GtkWidget *vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
	gtk_container_add(GTK_CONTAINER(window), vbox);

	GtkWidget *label = gtk_label_new(
	    "Thyrrel found more than one IWAD\nSelect from the list below to determine which one to use:");
	gtk_widget_set_halign(label, GTK_ALIGN_START);
	gtk_widget_set_valign(label, GTK_ALIGN_START);
	gtk_box_pack_start(GTK_BOX(vbox), label, FALSE, FALSE, 0);

	GtkWidget *list = MakeList(picker, wads, numwads, defaultiwad);
	gtk_box_pack_start(GTK_BOX(vbox), list, TRUE, TRUE, 0);

	GtkWidget *checkbutton;
	gtk_box_pack_end(GTK_BOX(vbox), MakeBottom(picker, window, &checkbutton, showwin), FALSE, FALSE, 0);

	// A window destroyed from outside leaves requests of ours on it failing;
	// the X library's default answer to that is to end the program.
	GdkDisplay *trapped = I_GtkTrapDisplayErrors(window);

	gtk_widget_show_all(window);
	gtk_widget_grab_focus(list);

	while (!picker.Ended)
		gtk_main_iteration();

	int choice = -1;
	if (picker.Confirmed)
	{
		GtkTreeModel *model;
		GtkTreeIter row;
		gtk_tree_selection_get_selected(gtk_tree_view_get_selection(picker.List), &model, &row);
		gtk_tree_model_get(model, &row, COL_INDEX, &choice, -1);
		queryiwad = !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(checkbutton));
	}

	// Start-up goes on only once the window is gone from the screen.
	g_signal_handlers_disconnect_by_data(window, &picker);
	gtk_widget_destroy(window);
	g_object_unref(window);
	while (gtk_events_pending())
		gtk_main_iteration();
	I_GtkUntrapDisplayErrors(trapped);
	return choice;
}
