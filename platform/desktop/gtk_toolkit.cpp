// The dialogs built from their templates and the message boxes, in GTK3: the module the program
// loads when it first shows one (see dialog_toolkit.h).
#include "platform/desktop/dialog_toolkit.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <vector>

namespace lumi {
namespace {
// The dialogs ask for "ＭＳ Ｐゴシック"; where it is missing the IPA Gothic fonts carry the
// Japanese texts.
constexpr const char* kCss =
    ".lumidrea { font-family: \"ＭＳ Ｐゴシック\", \"MS PGothic\", \"IPAPGothic\", \"IPAGothic\", sans-serif; }";

// Dialog units to pixels from the dialog font, as Windows computes them: a horizontal unit is a
// quarter of the average character width, a vertical one an eighth of the character height.
struct DialogUnits {
    // Defaults for when the font cannot be measured; with them 40 dialog units across give 40 * 6
    // / 4 = 60 pixels and 14 down give 14 * 12 / 8 = 21.
    int baseX = 6;
    int baseY = 12;
    int X(int dlu) const { return dlu * baseX / 4; }
    int Y(int dlu) const { return dlu * baseY / 8; }
};

// Lays out the 52 ASCII letters in the widget's font, or at `points` when that is positive, and
// takes the average letter width and the line height from its pixel size.
DialogUnits MeasureUnits(GtkWidget* widget, int points) {
    DialogUnits u;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    PangoFontDescription* font = pango_font_description_copy(pango_context_get_font_description(pango_layout_get_context(layout)));
    if (points > 0) pango_font_description_set_size(font, points * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    pango_font_description_free(font);
    g_object_unref(layout);
    // Rounds w / 52 to the nearest pixel: a width of 312 gives 312 / 26 = 12, then (12 + 1) / 2 =
    // 6.
    if (w > 0) u.baseX = (w / 26 + 1) / 2;
    if (h > 0) u.baseY = h;
    return u;
}

// The class makes the screen-wide font family from the module's entry apply to this window; one
// priority above that provider lets this window's size win over it.
void Style(GtkWidget* window, int points) {
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "lumidrea");
    if (points > 0) {
        // The template's point size, for this window only.
        GtkCssProvider* size = gtk_css_provider_new();
        const std::string css = ".lumidrea { font-size: " + std::to_string(points) + "pt; }";
        gtk_css_provider_load_from_data(size, css.c_str(), -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(size),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        g_object_unref(size);
    }
}

// Drains GTK's pending events so that a destroyed dialog is actually taken down before control
// returns to the caller.
void Pump() {
    while (gtk_events_pending()) gtk_main_iteration();
}

// Lives on RunWatched's stack; the timeout source that points at it is removed before RunWatched
// returns.
struct CancelWatch {
    GtkDialog* dialog;
    int response;
    const std::function<bool()>* requested;
};

gboolean CheckCancel(gpointer data) {
    auto* w = static_cast<CancelWatch*>(data);
    // An empty std::function never cancels. After answering, the source removes itself, so the
    // lookup after the run finds nothing to destroy.
    if (*w->requested && (*w->requested)()) {
        gtk_dialog_response(w->dialog, w->response);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// Runs a dialog modally; a termination request answers it with `cancelResponse`.
int RunWatched(GtkWidget* dialog, int cancelResponse, const std::function<bool()>& requested) {
    CancelWatch watch{GTK_DIALOG(dialog), cancelResponse, &requested};
    // Polls the request every 100 ms from inside the dialog's nested main loop.
    const guint source = g_timeout_add(100, CheckCancel, &watch);
    // Blocks until a response. Closing the window gives GTK's own negative response id, which the
    // callers map to their cancel answer.
    const int r = gtk_dialog_run(GTK_DIALOG(dialog));
    if (GSource* s = g_main_context_find_source_by_id(nullptr, source)) g_source_destroy(s);
    return r;
}

// Answers the dialog with the id that the template gave the clicked button, so a button with id
// IDOK ends the run with IDOK.
void Respond(GtkButton* button, gpointer dialog) {
    gtk_dialog_response(GTK_DIALOG(dialog), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "lumidrea-id")));
}

// Template buttons sit in the fixed layout with the other controls; no_show_all keeps the empty
// action area hidden through the later gtk_widget_show_all.
void HideActionArea(GtkWidget* dialog) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_hide(gtk_dialog_get_action_area(GTK_DIALOG(dialog)));
    gtk_widget_set_no_show_all(gtk_dialog_get_action_area(GTK_DIALOG(dialog)), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}
}  // namespace

class GtkToolkit final : public DialogToolkit {
public:
    explicit GtkToolkit(const DialogToolkitHost& host) : m_host(host) {}
    int RunDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) override;
    int MessageBox(const std::string& text, const std::string& caption, UINT type,
                   unsigned long aboveXWindow) override;

private:
    // A copy of the host, taken at start, so the caller's struct need not outlive the toolkit.
    DialogToolkitHost m_host;
};

int GtkToolkit::RunDialog(const DialogTemplate& dlg, std::map<int, bool>& radios) {
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), dlg.caption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    Style(dialog, dlg.fontPoints);
    HideActionArea(dialog);
    // Only the size comes from `fontPoints`; when it is zero, the widget's own font size is
    // measured.
    const DialogUnits u = MeasureUnits(dialog, dlg.fontPoints);

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, u.X(dlg.cx), u.Y(dlg.cy));
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), fixed, TRUE, TRUE, 0);

    // A radio group always has one button on; an unseen member stands for "none checked".
    GtkWidget* noneChecked = g_object_ref_sink(gtk_radio_button_new(nullptr));
    // Switched on first, so every visible radio button starts off until `radios` says otherwise.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(noneChecked), TRUE);
    std::vector<std::pair<int, GtkWidget*>> radioButtons;
    GtkWidget* defaultButton = nullptr;
    GtkWidget* firstButton = nullptr;
    for (const DialogControl& c : dlg.controls) {
        GtkWidget* w = nullptr;
        switch (c.kind) {
            case DialogControl::Kind::GroupBox: w = gtk_frame_new(c.text.c_str()); break;
            case DialogControl::Kind::AutoRadioButton:
                // Every radio button of the dialog joins the hidden one's group, so the whole
                // dialog is a single group.
                w = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(noneChecked), c.text.c_str());
                radioButtons.emplace_back(c.id, w);
                break;
            case DialogControl::Kind::DefPushButton:
            case DialogControl::Kind::PushButton:
                w = gtk_button_new_with_label(c.text.c_str());
                g_object_set_data(G_OBJECT(w), "lumidrea-id", GINT_TO_POINTER(c.id));
                g_signal_connect(w, "clicked", G_CALLBACK(Respond), dialog);
                if (c.kind == DialogControl::Kind::DefPushButton) defaultButton = w;
                if (!firstButton) firstButton = w;
                break;
        }
        gtk_widget_set_size_request(w, u.X(c.cx), u.Y(c.cy));
        gtk_fixed_put(GTK_FIXED(fixed), w, u.X(c.x), u.Y(c.y));
    }
    // count() comes before operator[] so that ids absent from `radios` are not inserted. Turning
    // one button on turns the others off, so when several ids are true, the last one in template
    // order stays on.
    for (auto& [id, w] : radioButtons)
        if (radios.count(id) && radios[id]) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
    if (defaultButton) {
        gtk_widget_set_can_default(defaultButton, TRUE);
        gtk_window_set_default(GTK_WINDOW(dialog), defaultButton);
    }
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    // Focus goes to the first push button in template order, not necessarily to the default one.
    if (firstButton) gtk_widget_grab_focus(firstButton);

    const int response = RunWatched(dialog, IDCANCEL, m_host.cancelRequested);
    const int result = response == IDOK ? IDOK : IDCANCEL;  // Esc and the close box cancel
    // On cancel, `radios` is left exactly as passed in; on OK, every radio button's state is
    // written back, false ones included.
    if (result == IDOK)
        for (auto& [id, w] : radioButtons) radios[id] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
    gtk_widget_destroy(dialog);
    // Drops the reference taken by g_object_ref_sink; the hidden button was never put in a
    // container, so nothing else owns it.
    g_object_unref(noneChecked);
    Pump();
    return result;
}

int GtkToolkit::MessageBox(const std::string& text, const std::string& caption, UINT type, unsigned long aboveXWindow) {
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // Points of 0: the dialog font's family, at the default size.
    Style(dialog, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
    gtk_container_set_border_width(GTK_CONTAINER(row), 16);
    const char* icon = nullptr;
    // The icon nibble of `type`; any other value shows no icon.
    switch (type & 0xF0) {
        case MB_ICONHAND: icon = "dialog-error"; break;
        case MB_ICONQUESTION: icon = "dialog-question"; break;
        case MB_ICONEXCLAMATION: icon = "dialog-warning"; break;
        case MB_ICONINFORMATION: icon = "dialog-information"; break;
        default: break;
    }
    if (icon) gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG), FALSE, FALSE, 0);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);

    int closeAnswer = IDOK;
    // The low nibble picks the buttons, and `closeAnswer` is what Esc, the close box or a
    // termination request answers: Cancel or No, otherwise OK.
    switch (type & 0xF) {
        case MB_OKCANCEL:
            gtk_dialog_add_button(GTK_DIALOG(dialog), m_host.loadText(IDS_BUTTON_OK), IDOK);
            gtk_dialog_add_button(GTK_DIALOG(dialog), m_host.loadText(IDS_BUTTON_CANCEL), IDCANCEL);
            closeAnswer = IDCANCEL;
            break;
        case MB_YESNO:
            gtk_dialog_add_button(GTK_DIALOG(dialog), m_host.loadText(IDS_BUTTON_YES), IDYES);
            gtk_dialog_add_button(GTK_DIALOG(dialog), m_host.loadText(IDS_BUTTON_NO), IDNO);
            closeAnswer = IDNO;
            break;
        default: gtk_dialog_add_button(GTK_DIALOG(dialog), m_host.loadText(IDS_BUTTON_OK), IDOK); break;
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), DefaultAnswer(type));

    // Showing realizes the dialog; before that, gtk_widget_get_window has no window whose XID the
    // hint could name.
    gtk_widget_show_all(dialog);
    GdkDisplay* display = gdk_display_get_default();
    if (aboveXWindow && GDK_IS_X11_DISPLAY(display)) {
        // Owned by the saver's window (not a GTK one): window managers keep it above that window.
        gdk_x11_display_error_trap_push(display);
        XSetTransientForHint(gdk_x11_display_get_xdisplay(display), GDK_WINDOW_XID(gtk_widget_get_window(dialog)),
                             aboveXWindow);
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    gtk_window_present(GTK_WINDOW(dialog));

    const int response = RunWatched(dialog, closeAnswer, m_host.cancelRequested);
    gtk_widget_destroy(dialog);
    Pump();
    // Non-positive responses, such as GTK's own one for a closed window, become the close answer.
    return response > 0 ? response : closeAnswer;
}

}  // namespace lumi

// C linkage and default visibility let dlsym find the entry under the name kStartDialogToolkit.
extern "C" __attribute__((visibility("default"))) lumi::DialogToolkit* lumidrea_start_dialog_toolkit(
    const lumi::DialogToolkitHost* host) {
    // The engine reads numbers from data files: keep the C locale's number format.
    gtk_disable_setlocale();
    // The last argument 0 leaves any value the user already set.
    setenv("NO_AT_BRIDGE", "1", 0);
    // Fails, and the entry returns null, when GTK cannot open a display; GtkUi then treats the
    // toolkit as unavailable.
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    GdkDisplay* display = gdk_display_get_default();
    // Hands the host GTK's own Xlib connection, or null when GDK is not on X11; GtkUi passes
    // X11Connection::ReinstallErrorHandler here.
    if (host->toolkitDisplayOpened)
        host->toolkitDisplayOpened(GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, lumi::kCss, -1, nullptr);
    // Applies to every window on the screen; Style's per-window size sits one priority above it.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    // The caller owns the toolkit; GtkUi keeps it in a unique_ptr.
    return new lumi::GtkToolkit(*host);
}
