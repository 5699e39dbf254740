// The GTK picker: a window listing the base games found, with the default
// one selected. GTK is loaded when the picker is first asked for.

#include "platform/i_pickiwad.h"

// The type-checking casts of GTK's headers would call GTK's type functions
// directly; plain casts need none.
#define G_DISABLE_CAST_CHECKS
#include <gtk/gtk.h>

#include <cstring>

#include "console/c_cvars.h"
#include "core/stringformat.h"
#include "core/version.h"
#include "resourcefiles/d_iwad.h"
#include "platform/i_gtkapi.h"
#include "platform/i_gtkerrortrap.h"

// Written only when the user answers OK: a ticked box clears it and a clear box sets it, so Cancel
// leaves the setting as it was.
EXTERN_CVAR(Bool, queryiwad)

namespace
{

// Every GTK function the picker calls, looked up when GTK is loaded.
#define PICKER_GTK_FUNCTIONS(X) \
	X(gtk_init_check) X(gtk_main_iteration) X(gtk_events_pending) \
	X(gtk_window_new) X(gtk_window_set_title) X(gtk_window_set_position) \
	X(gtk_window_set_gravity) X(gtk_window_set_default) X(gtk_container_set_border_width) \
	X(gtk_container_add) X(gtk_box_new) X(gtk_box_pack_start) \
	X(gtk_box_pack_end) X(gtk_box_set_spacing) X(gtk_button_box_new) \
	X(gtk_button_box_set_layout) X(gtk_button_new_with_label) X(gtk_check_button_new_with_label) \
	X(gtk_toggle_button_set_active) X(gtk_toggle_button_get_active) X(gtk_label_new) \
	X(gtk_widget_set_halign) X(gtk_widget_set_valign) X(gtk_widget_set_can_default) \
	X(gtk_widget_show_all) X(gtk_widget_grab_focus) X(gtk_widget_destroy) \
	X(gtk_list_store_new) X(gtk_list_store_append) X(gtk_list_store_set) \
	X(gtk_tree_model_get) X(gtk_tree_view_new_with_model) X(gtk_tree_view_get_selection) \
	X(gtk_tree_view_insert_column_with_attributes) X(gtk_cell_renderer_text_new) X(gtk_tree_selection_get_selected) \
	X(gtk_tree_selection_set_mode) X(gtk_tree_selection_select_iter) X(g_object_unref) \
	X(g_object_ref_sink) X(g_signal_connect_data) X(g_signal_handlers_disconnect_matched)

// Holds one pointer per name in PICKER_GTK_FUNCTIONS, each typed as the GTK header declares that
// function and null until LoadPickerGtk fills it. A new GTK call needs its name in that list and a
// matching #define below.
struct FPickerGtk
{
#define PICKER_GTK_MEMBER(name) decltype(&::name) name = nullptr;
	PICKER_GTK_FUNCTIONS(PICKER_GTK_MEMBER)
#undef PICKER_GTK_MEMBER
};

// The one table that every picker call goes through. It is filled by LoadPickerGtk, which only
// I_GtkAvailable's one-time initialiser calls.
FPickerGtk PickerGtk;

// False when GTK cannot be loaded or lacks one of the functions.
bool LoadPickerGtk()
{
	// I_LoadGtk keeps its answer, so a GTK that fails to load here stays unloaded for the rest of
	// the process.
	if (!I_LoadGtk())
		return false;
	// Every name is still looked up after one comes back missing. The flag only records whether
	// any lookup returned null.
	bool complete = true;
#define PICKER_GTK_LOOKUP(name)                                                                    \
	PickerGtk.name = reinterpret_cast<decltype(&::name)>(I_GtkSymbol(#name));                      \
	complete = complete && PickerGtk.name != nullptr;
	PICKER_GTK_FUNCTIONS(PICKER_GTK_LOOKUP)
#undef PICKER_GTK_LOOKUP
	return complete;
}

} // namespace

// From here on the GTK names below (and the header macros that expand to
// them) call through the table.
#undef g_object_ref_sink
// Calls below this point go through the table, so they need a table that was found complete. Ask
// reaches I_PickIWad_Gtk only after I_GtkAvailable has returned true.
#define gtk_init_check PickerGtk.gtk_init_check
#define gtk_main_iteration PickerGtk.gtk_main_iteration
#define gtk_events_pending PickerGtk.gtk_events_pending
#define gtk_window_new PickerGtk.gtk_window_new
#define gtk_window_set_title PickerGtk.gtk_window_set_title
#define gtk_window_set_position PickerGtk.gtk_window_set_position
#define gtk_window_set_gravity PickerGtk.gtk_window_set_gravity
#define gtk_window_set_default PickerGtk.gtk_window_set_default
#define gtk_container_set_border_width PickerGtk.gtk_container_set_border_width
#define gtk_container_add PickerGtk.gtk_container_add
#define gtk_box_new PickerGtk.gtk_box_new
#define gtk_box_pack_start PickerGtk.gtk_box_pack_start
#define gtk_box_pack_end PickerGtk.gtk_box_pack_end
#define gtk_box_set_spacing PickerGtk.gtk_box_set_spacing
#define gtk_button_box_new PickerGtk.gtk_button_box_new
#define gtk_button_box_set_layout PickerGtk.gtk_button_box_set_layout
#define gtk_button_new_with_label PickerGtk.gtk_button_new_with_label
#define gtk_check_button_new_with_label PickerGtk.gtk_check_button_new_with_label
#define gtk_toggle_button_set_active PickerGtk.gtk_toggle_button_set_active
#define gtk_toggle_button_get_active PickerGtk.gtk_toggle_button_get_active
#define gtk_label_new PickerGtk.gtk_label_new
#define gtk_widget_set_halign PickerGtk.gtk_widget_set_halign
#define gtk_widget_set_valign PickerGtk.gtk_widget_set_valign
#define gtk_widget_set_can_default PickerGtk.gtk_widget_set_can_default
#define gtk_widget_show_all PickerGtk.gtk_widget_show_all
#define gtk_widget_grab_focus PickerGtk.gtk_widget_grab_focus
#define gtk_widget_destroy PickerGtk.gtk_widget_destroy
#define gtk_list_store_new PickerGtk.gtk_list_store_new
#define gtk_list_store_append PickerGtk.gtk_list_store_append
#define gtk_list_store_set PickerGtk.gtk_list_store_set
#define gtk_tree_model_get PickerGtk.gtk_tree_model_get
#define gtk_tree_view_new_with_model PickerGtk.gtk_tree_view_new_with_model
#define gtk_tree_view_get_selection PickerGtk.gtk_tree_view_get_selection
#define gtk_tree_view_insert_column_with_attributes PickerGtk.gtk_tree_view_insert_column_with_attributes
#define gtk_cell_renderer_text_new PickerGtk.gtk_cell_renderer_text_new
#define gtk_tree_selection_get_selected PickerGtk.gtk_tree_selection_get_selected
#define gtk_tree_selection_set_mode PickerGtk.gtk_tree_selection_set_mode
#define gtk_tree_selection_select_iter PickerGtk.gtk_tree_selection_select_iter
#define g_object_unref PickerGtk.g_object_unref
// The header's own g_object_ref_sink macro was removed just above, so this name alone decides
// where the call goes.
#define g_object_ref_sink PickerGtk.g_object_ref_sink
// The g_signal_connect used below is a header macro over this function, so the handlers are also
// connected through the table.
#define g_signal_connect_data PickerGtk.g_signal_connect_data
#define g_signal_handlers_disconnect_matched PickerGtk.g_signal_handlers_disconnect_matched

namespace
{

// The store's columns, in the order given to gtk_list_store_new: two strings that are shown and an
// int that is not. NUM_COLS, which is 3, is the column count passed there.
enum
{
	COL_FILE,
	COL_NAME,
	// Holds the row's index into wads, read back as the answer, so the chosen row maps straight to
	// wads[i].
	COL_INDEX,
	NUM_COLS
};

// How the dialog ended; it runs until Ended is set.
struct FPicker
{
	// Set by MakeList. Both Confirm and the reading of the answer ask its selection for the chosen
	// row.
	GtkTreeView *List = nullptr;
	// Set by Confirm or Cancel from a signal handler; the loop in I_PickIWad_Gtk checks it after
	// each main iteration.
	bool Ended = false;
	// Set only by Confirm, and only while a row is selected, so the answer can be read from the
	// selection.
	bool Confirmed = false;
};

// Once Ended is set this returns at once. A Cancel that came first therefore decides the answer,
// and a second OK or double click changes nothing.
void Confirm(FPicker *picker)
{
	// OK with no row selected has nothing to answer; the dialog stays.
	if (picker->Ended || !gtk_tree_selection_get_selected(gtk_tree_view_get_selection(picker->List), nullptr, nullptr))
		return;
	picker->Ended = true;
	picker->Confirmed = true;
}

// Confirmed is left as it is, so a Cancel that follows a Confirm keeps the confirmed answer.
void Cancel(FPicker *picker)
{
	picker->Ended = true;
}

// The window manager's close button sends delete-event, which counts as Cancel.
gboolean OnDelete(GtkWidget *, GdkEvent *, gpointer data)
{
	Cancel(static_cast<FPicker *>(data));
	// The window is destroyed once the dialog has been read.
	return TRUE;
}

// A window destroyed from outside (its X window gone) ends the dialog too.
void OnDestroy(GtkWidget *, gpointer data)
{
	// The picker disconnects its handlers before it destroys the window itself, so only a
	// destruction from outside reaches this handler.
	Cancel(static_cast<FPicker *>(data));
}

// Escape anywhere in the window cancels. Any other key returns FALSE so the focused widget still
// receives it, which keeps Return and the arrow keys working in the list.
gboolean OnKey(GtkWidget *, GdkEventKey *event, gpointer data)
{
	if (event->keyval != GDK_KEY_Escape)
		return FALSE;
	Cancel(static_cast<FPicker *>(data));
	return TRUE;
}

// A double click confirms the row that is selected at that moment. Returning FALSE lets the list
// handle the press as well, so clicks still select rows.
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

// Adds one row per wad, in the given order, and also sets picker.List. Only the row of defaultiwad
// is selected: with defaultiwad -1, or any value of numwads or more, nothing starts selected and
// OK does nothing until the user picks a row.
GtkWidget *MakeList(FPicker &picker, WadStuff *wads, int numwads, int defaultiwad)
{
	GtkListStore *store = gtk_list_store_new(NUM_COLS, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT);
	// Only written and read when hasdefault is set.
	GtkTreeIter defaultrow;
	bool hasdefault = false;
	for (int i = 0; i < numwads; ++i)
	{
		GtkTreeIter row;
		gtk_list_store_append(store, &row);
		// The -1 ends the column/value pairs of this variadic call. Each value must match its
		// column's type: two strings, then the int i.
		gtk_list_store_set(store, &row, COL_FILE, FileNameOnly(wads[i].WadPath), COL_NAME, wads[i].WadTitle.GetChars(),
		    COL_INDEX, i, -1);
		if (i == defaultiwad)
		{
			// A GtkListStore iterator stays valid while rows are only appended, so this copy can
			// select the row after the loop.
			defaultrow = row;
			hasdefault = true;
		}
	}

	GtkWidget *list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
	// The view holds its own reference.
	g_object_unref(store);
	picker.List = GTK_TREE_VIEW(list);
	// Each column takes its text from one of the store's string columns; the nullptr ends the
	// attribute pairs.
	gtk_tree_view_insert_column_with_attributes(picker.List, -1, "IWAD", gtk_cell_renderer_text_new(), "text", COL_FILE,
	    nullptr);
	gtk_tree_view_insert_column_with_attributes(picker.List, -1, "Game", gtk_cell_renderer_text_new(), "text", COL_NAME,
	    nullptr);
	GtkTreeSelection *selection = gtk_tree_view_get_selection(picker.List);
	// Single mode allows at most one selected row, the case that gtk_tree_selection_get_selected
	// in Confirm and after the loop works with.
	gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
	if (hasdefault)
		gtk_tree_selection_select_iter(selection, &defaultrow);

	// &picker lives on I_PickIWad_Gtk's stack. That function disconnects every handler carrying it
	// before it returns.
	g_signal_connect(list, "button-press-event", G_CALLBACK(OnListButton), &picker);
	g_signal_connect(list, "row-activated", G_CALLBACK(OnRowActivated), &picker);
	return list;
}

// The check button and the OK and Cancel buttons.
GtkWidget *MakeBottom(FPicker &picker, GtkWidget *window, GtkWidget **checkbutton, bool showwin)
{
	GtkWidget *bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
	*checkbutton = gtk_check_button_new_with_label("Don't ask me this again");
	// The box starts ticked only when showwin is false; Ask always passes true, so there it starts
	// clear.
	gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(*checkbutton), !showwin);
	gtk_box_pack_start(GTK_BOX(bottom), *checkbutton, FALSE, FALSE, 0);

	GtkWidget *buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
	gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
	gtk_box_set_spacing(GTK_BOX(buttons), 10);
	gtk_box_pack_end(GTK_BOX(bottom), buttons, FALSE, FALSE, 0);

	GtkWidget *ok = gtk_button_new_with_label("OK");
	gtk_box_pack_start(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
	// GTK takes a widget as the window's default only when it can be the default, so this must
	// come before gtk_window_set_default.
	gtk_widget_set_can_default(ok, TRUE);
	gtk_window_set_default(GTK_WINDOW(window), ok);
	g_signal_connect(ok, "clicked", G_CALLBACK(OnOK), &picker);

	GtkWidget *cancel = gtk_button_new_with_label("Cancel");
	gtk_box_pack_start(GTK_BOX(buttons), cancel, FALSE, FALSE, 0);
	g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), &picker);
	return bottom;
}

} // namespace

// Decided once per process: the table lookup and gtk_init_check run only on the first call, and a
// false answer is kept for good. With no arguments, gtk_init_check returns false when no display
// can be opened instead of ending the program.
bool I_GtkAvailable()
{
	static const bool available = LoadPickerGtk() && gtk_init_check(nullptr, nullptr);
	return available;
}

// Blocks in its own loop of GTK main iterations until the dialog ends. It then returns the
// confirmed row's COL_INDEX, or -1.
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
	// All three handlers carry &picker as their data, which is how the disconnect by data after
	// the loop finds them.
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
	// Packed with expand and fill, so the list takes the extra height when the window grows.
	gtk_box_pack_start(GTK_BOX(vbox), list, TRUE, TRUE, 0);

	GtkWidget *checkbutton;
	gtk_box_pack_end(GTK_BOX(vbox), MakeBottom(picker, window, &checkbutton, showwin), FALSE, FALSE, 0);

	// A window destroyed from outside leaves requests of ours on it failing;
	// the X library's default answer to that is to end the program.
	GdkDisplay *trapped = I_GtkTrapDisplayErrors(window);

	gtk_widget_show_all(window);
	// Focus starts in the list, so the arrow keys and Return act on rows at once.
	gtk_widget_grab_focus(list);

	// Each iteration may wait for an event. The handler that sets Ended ends the loop after that
	// event has been handled.
	while (!picker.Ended)
		gtk_main_iteration();

	// Stays -1 for Cancel, Escape, the close button and a window destroyed from outside.
	int choice = -1;
	if (picker.Confirmed)
	{
		GtkTreeModel *model;
		GtkTreeIter row;
		// Confirmed was only set while a row was selected, and that selection fills model and row
		// here.
		gtk_tree_selection_get_selected(gtk_tree_view_get_selection(picker.List), &model, &row);
		gtk_tree_model_get(model, &row, COL_INDEX, &choice, -1);
		// Read before the window is destroyed, while the check button still exists.
		queryiwad = !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(checkbutton));
	}

	// Start-up goes on only once the window is gone from the screen.
	g_signal_handlers_disconnect_by_data(window, &picker);
	// The destroy this sends reaches none of the picker's handlers, which were disconnected just
	// above. The reference taken with g_object_ref_sink keeps the object alive until the unref
	// that follows.
	gtk_widget_destroy(window);
	g_object_unref(window);
	while (gtk_events_pending())
		gtk_main_iteration();
	// Errors are untrapped only after the pending events have run, so failed requests on the
	// closing window are still dropped.
	I_GtkUntrapDisplayErrors(trapped);
	return choice;
}

#undef PICKER_GTK_FUNCTIONS
#undef gtk_init_check
#undef gtk_main_iteration
#undef gtk_events_pending
#undef gtk_window_new
#undef gtk_window_set_title
#undef gtk_window_set_position
#undef gtk_window_set_gravity
#undef gtk_window_set_default
#undef gtk_container_set_border_width
#undef gtk_container_add
#undef gtk_box_new
#undef gtk_box_pack_start
#undef gtk_box_pack_end
#undef gtk_box_set_spacing
#undef gtk_button_box_new
#undef gtk_button_box_set_layout
#undef gtk_button_new_with_label
#undef gtk_check_button_new_with_label
#undef gtk_toggle_button_set_active
#undef gtk_toggle_button_get_active
#undef gtk_label_new
#undef gtk_widget_set_halign
#undef gtk_widget_set_valign
#undef gtk_widget_set_can_default
#undef gtk_widget_show_all
#undef gtk_widget_grab_focus
#undef gtk_widget_destroy
#undef gtk_list_store_new
#undef gtk_list_store_append
#undef gtk_list_store_set
#undef gtk_tree_model_get
#undef gtk_tree_view_new_with_model
#undef gtk_tree_view_get_selection
#undef gtk_tree_view_insert_column_with_attributes
#undef gtk_cell_renderer_text_new
#undef gtk_tree_selection_get_selected
#undef gtk_tree_selection_set_mode
#undef gtk_tree_selection_select_iter
#undef g_object_unref
#undef g_object_ref_sink
#undef g_signal_connect_data
#undef g_signal_handlers_disconnect_matched
