// WebKitGTK window shell: one window, the page from the embedded assets on the
// vestra://app origin, the command bridge as a script-message handler with reply.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "fenetre/coquille.h"
#include "plateforme/dossiers.h"

namespace vestra::fenetre {
namespace {

using pont::Json;

// Script-message handler name. It must match the "::vestra" signal detail and
// window.webkit.messageHandlers.vestra in the injected script.
constexpr const char* kCanal = "vestra";

// Injected at document start in the app's top frame: the page finds its bridge here.
constexpr const char* kScriptPont = R"JS((() => {
  const canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vestra;
  if (!canal || window.__VESTRA_PONT__) return;
  const invoquer = (commande, args) =>
    canal.postMessage(JSON.stringify({ commande, args: args === undefined ? {} : args })).then((texte) => {
      const r = JSON.parse(texte);
      if (r.ok) return r.valeur === undefined ? null : r.valeur;
      throw new Error(r.erreur);
    });
  Object.defineProperty(window, '__VESTRA_PONT__', {
    value: Object.freeze({ invoquer, transport: 'fenetre' }),
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// Test runs only: the time of the first frame drawn after the page's first render
// (the engine keeps no paint-timing entry), for the start-up benchmark.
constexpr const char* kScriptPremierRendu = R"JS((() => {
  const noter = () => requestAnimationFrame(() => setTimeout(() => {
    if (!window.__vestraPremierRendu) window.__vestraPremierRendu = performance.timeOrigin + performance.now();
  }, 0));
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', noter, { once: true });
  else noter();
})();)JS";

bool dansLOrigine(const char* uri) {
  if (uri == nullptr) return false;
  const std::string prefixe = std::string(kOrigineApp) + "/";
  return std::strncmp(uri, prefixe.c_str(), prefixe.size()) == 0;
}

// Produces the {ok, valeur} or {ok:false, erreur} shape that the injected invoquer parses. The
// replace handler substitutes invalid UTF-8 instead of throwing during dump.
std::string repondreJson(const pont::Resultat& r) {
  Json j = r.ok ? Json{{"ok", true}, {"valeur", r.valeur}} : Json{{"ok", false}, {"erreur", r.erreur}};
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

class CoquilleWebKit final : public Coquille {
 public:
  explicit CoquilleWebKit(OptionsEssai essai) : essai_(std::move(essai)) {}

  // The description and dispatcher pointers are stored first, because every callback registered
  // below reads them through this.
  std::optional<std::string> executer(const DescriptionApplication& d, const pont::Repartiteur& r) override {
    description_ = &d;
    repartiteur_ = &r;
    if (!gtk_init_check(nullptr, nullptr)) {
      return std::string("impossible d'ouvrir la fenêtre : aucun affichage graphique (DISPLAY) disponible");
    }
    const auto env = plateforme::environnementProcessus();
    const std::filesystem::path donnees = plateforme::dossierWebview(env);
    std::error_code ec;
    // Missing parent folders are created too. Failure is reported through ec rather than an
    // exception.
    std::filesystem::create_directories(donnees, ec);
    if (ec) return "dossier de données « " + donnees.string() + " » impossible à créer : " + ec.message();

    // Everything the engine keeps (IndexedDB, localStorage, its salt file) lives in
    // this one folder, so the page finds its data again at the next start.
    WebKitWebsiteDataManager* gestionnaire = webkit_website_data_manager_new(
        "base-data-directory", donnees.c_str(), "base-cache-directory", (donnees / "cache").c_str(), nullptr);
    WebKitWebContext* contexte = webkit_web_context_new_with_website_data_manager(gestionnaire);
    // The context keeps its own reference to the manager, so this one can be released.
    g_object_unref(gestionnaire);
    webkit_web_context_set_cache_model(contexte, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // this becomes servirAsset's user data, so the shell must outlive the context. It does, since
    // the context is released only after gtk_main returns.
    webkit_web_context_register_uri_scheme(contexte, kSchema, &CoquilleWebKit::servirAsset, this, nullptr);
    WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
    // Secure means the page counts as a secure context. CORS-enabled lets the page fetch its own
    // files on this scheme.
    webkit_security_manager_register_uri_scheme_as_secure(securite, kSchema);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, kSchema);

    WebKitUserContentManager* contenu = webkit_user_content_manager_new();
    g_signal_connect(contenu, "script-message-with-reply-received::vestra", G_CALLBACK(&CoquilleWebKit::surMessage),
                     this);
    // A null world name registers the handler in the page's default script world, where the
    // injected script runs.
    webkit_user_content_manager_register_script_message_handler_with_reply(contenu, kCanal, nullptr);
    const std::string autorise = std::string(kOrigineApp) + "/*";
    const gchar* liste[] = {autorise.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(kScriptPont, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, liste, nullptr);
    webkit_user_content_manager_add_script(contenu, script);
    webkit_user_script_unref(script);
    // The first-render timing script is added only when a test script is given.
    if (essai_.script) {
      WebKitUserScript* rendu = webkit_user_script_new(kScriptPremierRendu, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, liste, nullptr);
      webkit_user_content_manager_add_script(contenu, rendu);
      webkit_user_script_unref(rendu);
    }

    vue_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "user-content-manager", contenu, nullptr));
    // The view now holds the content manager, so the local reference is dropped.
    g_object_unref(contenu);
    WebKitSettings* reglages = webkit_web_view_get_settings(vue_);
    webkit_settings_set_javascript_can_open_windows_automatically(reglages, FALSE);
    webkit_settings_set_enable_developer_extras(reglages, FALSE);
    if (essai_.script) webkit_settings_set_enable_write_console_messages_to_stdout(reglages, TRUE);
    g_signal_connect(vue_, "decide-policy", G_CALLBACK(&CoquilleWebKit::decider), this);
    g_signal_connect(vue_, "load-changed", G_CALLBACK(&CoquilleWebKit::chargement), this);
    g_signal_connect(vue_, "web-process-terminated", G_CALLBACK(&CoquilleWebKit::processusTermine), this);

    GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    fenetre_ = GTK_WINDOW(fenetre);
    // The window's etiquette ("main" by default) becomes both the widget name and the window role.
    gtk_widget_set_name(fenetre, d.fenetre.etiquette.c_str());
    gtk_window_set_role(fenetre_, d.fenetre.etiquette.c_str());
    gtk_window_set_title(fenetre_, d.fenetre.titre.c_str());
    gtk_window_set_default_size(fenetre_, d.fenetre.largeur, d.fenetre.hauteur);
    GdkGeometry limites{};
    limites.min_width = d.fenetre.largeurMin;
    limites.min_height = d.fenetre.hauteurMin;
    gtk_window_set_geometry_hints(fenetre_, nullptr, &limites, GDK_HINT_MIN_SIZE);
    // Needs fenetre_ already set, since the icons are applied to it.
    poserIcones();
    gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue_));
    // Closing the window ends gtk_main, which lets executer return. apresScript and captureFinie
    // use the same path to quit.
    g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    const std::string adresse = std::string(kOrigineApp) + "/" + d.fenetre.contenu;
    webkit_web_view_load_uri(vue_, adresse.c_str());
    gtk_widget_show_all(fenetre);
    gtk_main();
    // Released only after the loop, because the view and the scheme handler use it throughout.
    g_object_unref(contexte);
    return std::nullopt;
  }

 private:
  OptionsEssai essai_;
  const DescriptionApplication* description_ = nullptr;
  const pont::Repartiteur* repartiteur_ = nullptr;
  WebKitWebView* vue_ = nullptr;
  GtkWindow* fenetre_ = nullptr;
  // Guards the test hook. A reload after a crash fires LOAD_FINISHED again, and the hook must not
  // run twice.
  bool essaiLance_ = false;

  // Decodes each icon at each configured size, so two icons at 32, 128 and 256 give up to six
  // pixbufs. Unreadable assets or bytes are skipped. The list holds its own references and frees
  // them after GTK has taken the list.
  void poserIcones() {
    GList* icones = nullptr;
    for (const auto& chemin : description_->fenetre.icones) {
      auto octets = description_->assets->lire(chemin);
      if (!octets) continue;
      for (int taille : description_->fenetre.taillesIcones) {
        GdkPixbufLoader* chargeur = gdk_pixbuf_loader_new();
        gdk_pixbuf_loader_set_size(chargeur, taille, taille);
        if (gdk_pixbuf_loader_write(chargeur, reinterpret_cast<const guchar*>(octets->data()), octets->size(),
                                    nullptr) &&
            gdk_pixbuf_loader_close(chargeur, nullptr)) {
          if (GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(chargeur))
            icones = g_list_append(icones, g_object_ref(image));
        } else {
          // The loader is closed even after a failed write, so it is finished before being
          // released.
          gdk_pixbuf_loader_close(chargeur, nullptr);
        }
        g_object_unref(chargeur);
      }
    }
    if (icones != nullptr) {
      gtk_window_set_icon_list(fenetre_, icones);
      g_list_free_full(icones, g_object_unref);
    }
  }

  // vestra://app/<path>: the embedded asset with its type and the content policy.
  static void servirAsset(WebKitURISchemeRequest* requete, gpointer donnees) {
    // GLib calls back in C, so the shell comes back through the registered user data.
    auto* self = static_cast<CoquilleWebKit*>(donnees);
    const char* uri = webkit_uri_scheme_request_get_uri(requete);
    const char* chemin = webkit_uri_scheme_request_get_path(requete);
    const assets::Asset* asset = dansLOrigine(uri) && chemin ? self->description_->assets->trouver(chemin) : nullptr;
    // The body lives on the heap because GBytes borrows its data. The free function deletes the
    // string when the last reference goes.
    auto* contenu = new std::string();
    int statut = 200;
    std::string type = "text/plain; charset=utf-8";
    // A missing asset and a corrupt one both answer 404 "Introuvable" as plain text.
    if (asset == nullptr || !assets::decompresser(*asset, *contenu)) {
      statut = 404;
      *contenu = "Introuvable";
    } else {
      type = asset->typeContenu;
    }
    const gsize taille = contenu->size();
    GBytes* octets = g_bytes_new_with_free_func(
        contenu->data(), taille, [](gpointer p) { delete static_cast<std::string*>(p); }, contenu);
    GInputStream* flux = g_memory_input_stream_new_from_bytes(octets);
    g_bytes_unref(octets);
    WebKitURISchemeResponse* reponse = webkit_uri_scheme_response_new(flux, static_cast<gint64>(taille));
    g_object_unref(flux);
    webkit_uri_scheme_response_set_status(reponse, statut, statut == 200 ? "OK" : "Not Found");
    // The response type takes the bare MIME type, so "text/html; charset=utf-8" becomes
    // "text/html". The full value, with its charset, goes in the header below.
    const std::string typeSeul = type.substr(0, type.find(';'));
    webkit_uri_scheme_response_set_content_type(reponse, typeSeul.c_str());
    SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(entetes, "Content-Type", type.c_str());
    // Every response carries the policy, the 404 page included.
    soup_message_headers_append(entetes, "Content-Security-Policy", self->description_->politiqueContenu.c_str());
    soup_message_headers_append(entetes, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(entetes, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(reponse, entetes);
    webkit_uri_scheme_request_finish_with_response(requete, reponse);
    g_object_unref(reponse);
  }

  // Holds references to the reply and the JS context, so both outlive surMessage until the main
  // loop answers.
  struct Attente {
    WebKitScriptMessageReply* reponse;
    JSCContext* contexte;
    std::string texte;
  };

  // Runs on the main loop and sends the JSON text as a string value. It then releases everything
  // Attente held, and G_SOURCE_REMOVE makes it run once.
  static gboolean repondre(gpointer p) {
    auto* a = static_cast<Attente*>(p);
    JSCValue* valeur = jsc_value_new_string(a->contexte, a->texte.c_str());
    webkit_script_message_reply_return_value(a->reponse, valeur);
    g_object_unref(valeur);
    webkit_script_message_reply_unref(a->reponse);
    g_object_unref(a->contexte);
    delete a;
    return G_SOURCE_REMOVE;
  }

  // Returning TRUE tells WebKit the reply will come later. Each refusal path below calls finir
  // before returning.
  static gboolean surMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reponse,
                             gpointer donnees) {
    auto* self = static_cast<CoquilleWebKit*>(donnees);
    auto* attente = new Attente{
        webkit_script_message_reply_ref(reponse), JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), {}};
    // g_main_context_invoke runs repondre at once when already on the owning main thread, and
    // queues it otherwise.
    auto finir = [attente](const pont::Resultat& r) {
      attente->texte = repondreJson(r);
      // Network commands answer from their worker: the reply goes back to the main loop.
      g_main_context_invoke(nullptr, &CoquilleWebKit::repondre, attente);
    };
    // Only the app's own page may call native commands.
    if (!dansLOrigine(webkit_web_view_get_uri(self->vue_)) || !jsc_value_is_string(message)) {
      finir(pont::Resultat::echec("Appel refusé : message du pont mal formé"));
      return TRUE;
    }
    gchar* texte = jsc_value_to_string(message);
    // With exceptions disabled, bad JSON yields a discarded value instead of throwing.
    Json appel = Json::parse(texte, nullptr, false);
    g_free(texte);
    if (appel.is_discarded() || !appel.is_object() || !appel.contains("commande") || !appel["commande"].is_string()) {
      finir(pont::Resultat::echec("Appel refusé : message du pont mal formé"));
      return TRUE;
    }
    // A missing args field becomes null. The injected script normally sends {} when the page
    // passes none.
    const Json args = appel.contains("args") ? appel["args"] : Json(nullptr);
    // The dispatcher calls finir with the result, possibly later and from another thread.
    self->repartiteur_->invoquer(appel["commande"].get<std::string>(), args, finir);
    return TRUE;
  }

  // The page never leaves its origin: remote addresses go through ouvrir_url_externe.
  static gboolean decider(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // Response decisions keep WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(req);
    const std::string u = uri ? uri : "";
    // Frames of the page (print preview) may show blank, srcdoc or the page's own blobs.
    const bool permis = dansLOrigine(uri) || u == "about:blank" || u == "about:srcdoc" ||
                        u.rfind(std::string("blob:") + kOrigineApp + "/", 0) == 0;
    if (permis) webkit_policy_decision_use(decision);
    else webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // Reloading fires LOAD_FINISHED again; essaiLance_ keeps the test hook from repeating.
  static void processusTermine(WebKitWebView* vue, WebKitWebProcessTerminationReason raison, gpointer) {
    std::cerr << "Processus de la page arrêté (" << static_cast<int>(raison) << ") : rechargement" << std::endl;
    webkit_web_view_reload(vue);
  }

  // Acts only on the first finished load, and only when some test option is set.
  static void chargement(WebKitWebView* vue, WebKitLoadEvent evenement, gpointer donnees) {
    auto* self = static_cast<CoquilleWebKit*>(donnees);
    if (evenement != WEBKIT_LOAD_FINISHED || self->essaiLance_) return;
    if (!self->essai_.script && !self->essai_.capture && !self->essai_.quitter) return;
    self->essaiLance_ = true;
    if (!self->essai_.script) {
      self->apresScript();
      return;
    }
    // A file that cannot be opened leaves f failed. "ESSAI-ERREUR" is printed and the capture and
    // quit steps still run.
    std::ifstream f(*self->essai_.script);
    std::ostringstream corps;
    corps << f.rdbuf();
    if (!f) {
      std::cout << "ESSAI-ERREUR script illisible" << std::endl;
      self->apresScript();
      return;
    }
    const std::string texte = corps.str();
    webkit_web_view_call_async_javascript_function(vue, texte.c_str(), static_cast<gssize>(texte.size()), nullptr,
                                                   nullptr, "vestra://app/essai.js", nullptr,
                                                   &CoquilleWebKit::scriptFini, self);
  }

  // Prints one "ESSAI <json>" or "ESSAI-ERREUR …" line on stdout, then continues with the capture
  // and quit steps.
  static void scriptFini(GObject* objet, GAsyncResult* resultat, gpointer donnees) {
    auto* self = static_cast<CoquilleWebKit*>(donnees);
    GError* erreur = nullptr;
    JSCValue* valeur = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(objet), resultat, &erreur);
    if (valeur == nullptr) {
      std::cout << "ESSAI-ERREUR " << (erreur ? erreur->message : "?") << std::endl;
      if (erreur) g_error_free(erreur);
    } else {
      gchar* json = jsc_value_to_json(valeur, 0);
      std::cout << "ESSAI " << (json ? json : "null") << std::endl;
      g_free(json);
      g_object_unref(valeur);
    }
    self->apresScript();
  }

  // When a capture is asked, quitting waits for captureFinie so the snapshot is taken first.
  // Destroying the window then ends gtk_main.
  void apresScript() {
    if (essai_.capture) {
      webkit_web_view_get_snapshot(vue_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                   &CoquilleWebKit::captureFinie, this);
      return;
    }
    if (essai_.quitter) gtk_widget_destroy(GTK_WIDGET(fenetre_));
  }

  static void captureFinie(GObject* objet, GAsyncResult* resultat, gpointer donnees) {
    auto* self = static_cast<CoquilleWebKit*>(donnees);
    GError* erreur = nullptr;
    cairo_surface_t* image = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(objet), resultat, &erreur);
    if (image != nullptr) {
      cairo_surface_write_to_png(image, self->essai_.capture->c_str());
      cairo_surface_destroy(image);
      std::cout << "ESSAI-CAPTURE " << *self->essai_.capture << std::endl;
    } else {
      std::cout << "ESSAI-ERREUR capture : " << (erreur ? erreur->message : "?") << std::endl;
      if (erreur) g_error_free(erreur);
    }
    if (self->essai_.quitter) gtk_widget_destroy(GTK_WIDGET(self->fenetre_));
  }
};

}  // namespace

// The native shell here is the WebKitGTK window, with the test options handed to it.
std::unique_ptr<Coquille> creerCoquilleNative(OptionsEssai essai) {
  return std::make_unique<CoquilleWebKit>(std::move(essai));
}

}  // namespace vestra::fenetre
