// Process start on Windows: CreateProcessW with a command line quoted by the Windows
// rules from the argument vector (never through cmd), ShellExecuteExW to open a file
// or an address.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <memory>
#include <thread>

#include "plateforme/processus.h"
#include "plateforme/texte_windows.h"

namespace vestra::plateforme {

using windows::largeDepuisUtf8;
using windows::messageSysteme;
using windows::utf8DepuisLarge;

namespace {

struct Poignee {
  HANDLE h = nullptr;
  Poignee() = default;
  explicit Poignee(HANDLE p) : h(p == INVALID_HANDLE_VALUE ? nullptr : p) {}
  ~Poignee() { fermer(); }
  Poignee(const Poignee&) = delete;
  Poignee& operator=(const Poignee&) = delete;
  void fermer() {
    if (h != nullptr) CloseHandle(h);
    h = nullptr;
  }
};

// Starts argv with the given standard handles, which are the only handles the child
// inherits. Answers the process handle, or the cause.
std::variant<PROCESS_INFORMATION, std::string> demarrer(const std::vector<std::string>& argv, HANDLE entree,
                                                        HANDLE sortie, HANDLE erreurs) {
  if (argv.empty() || argv.front().empty()) return messageSysteme(ERROR_INVALID_PARAMETER);
  std::wstring ligne = largeDepuisUtf8(ligneCommandeWindows(argv));
  STARTUPINFOEXW infos{};
  infos.StartupInfo.cb = sizeof infos;
  infos.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  infos.StartupInfo.hStdInput = entree;
  infos.StartupInfo.hStdOutput = sortie;
  infos.StartupInfo.hStdError = erreurs;
  // Only these handles are inherited, so that a program another thread starts at the
  // same time never holds our pipes open.
  HANDLE herites[3] = {entree, sortie, erreurs};
  DWORD nombre = 0;
  for (HANDLE h : {entree, sortie, erreurs}) {
    if (std::find(herites, herites + nombre, h) == herites + nombre) herites[nombre++] = h;
  }
  SIZE_T taille = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &taille);
  std::unique_ptr<unsigned char[]> memoire(new unsigned char[taille]);
  auto* liste = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoire.get());
  if (!InitializeProcThreadAttributeList(liste, 1, 0, &taille)) return messageSysteme(GetLastError());
  const bool regle = UpdateProcThreadAttribute(liste, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, herites,
                                               nombre * sizeof(HANDLE), nullptr, nullptr) != 0;
  infos.lpAttributeList = regle ? liste : nullptr;
  PROCESS_INFORMATION pi{};
  const BOOL ok =
      CreateProcessW(nullptr, ligne.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (regle ? EXTENDED_STARTUPINFO_PRESENT : 0),
                     nullptr, nullptr, &infos.StartupInfo, &pi);
  const DWORD code = GetLastError();
  DeleteProcThreadAttributeList(liste);
  if (!ok) return messageSysteme(code);
  return pi;
}

HANDLE peripheriqueNul(DWORD acces) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(L"NUL", acces, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

// Reads one pipe to its end, keeping at most `limite` bytes.
void lireTout(HANDLE h, std::string& cible, std::size_t limite, bool& tronquee) {
  char tampon[16384];
  for (;;) {
    DWORD lus = 0;
    if (!ReadFile(h, tampon, sizeof tampon, &lus, nullptr) || lus == 0) return;
    const std::size_t place = limite > cible.size() ? limite - cible.size() : 0;
    const std::size_t garde = std::min<std::size_t>(place, lus);
    cible.append(tampon, garde);
    if (garde < lus) tronquee = true;
  }
}

}  // namespace

std::optional<std::string> lancerDetache(const std::vector<std::string>& argv) {
  Poignee entree(peripheriqueNul(GENERIC_READ));
  Poignee sortie(peripheriqueNul(GENERIC_WRITE));
  if (entree.h == nullptr || sortie.h == nullptr) return messageSysteme(GetLastError());
  auto r = demarrer(argv, entree.h, sortie.h, sortie.h);
  if (auto* erreur = std::get_if<std::string>(&r)) return *erreur;
  const auto& pi = std::get<PROCESS_INFORMATION>(r);
  // Nobody waits for it: the handles go, the process goes on.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return std::nullopt;
}

std::optional<std::string> ouvrirAvecApplication(const std::string& cible) {
  const std::wstring fichier = largeDepuisUtf8(cible);
  SHELLEXECUTEINFOW infos{};
  infos.cbSize = sizeof infos;
  // No error dialog of the shell's own: the caller reports the failure in French.
  infos.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  infos.lpVerb = L"open";
  infos.lpFile = fichier.c_str();
  infos.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&infos)) return messageSysteme(GetLastError());
  return std::nullopt;
}

std::string programmeSysteme(const std::string& nom) {
  wchar_t dossier[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dossier, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nom;
  return utf8DepuisLarge(std::wstring_view(dossier, n)) + "\\" + nom;
}

std::variant<SortieProgramme, EchecProgramme> executerEtAttendre(const std::vector<std::string>& argv,
                                                                 std::size_t limiteOctets, int delaiMs) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Poignee sortieLecture, sortieEcriture, erreursLecture, erreursEcriture;
  if (!CreatePipe(&sortieLecture.h, &sortieEcriture.h, &sa, 0) ||
      !CreatePipe(&erreursLecture.h, &erreursEcriture.h, &sa, 0)) {
    return EchecProgramme{true, messageSysteme(GetLastError())};
  }
  // Our ends stay ours.
  SetHandleInformation(sortieLecture.h, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(erreursLecture.h, HANDLE_FLAG_INHERIT, 0);
  Poignee entree(peripheriqueNul(GENERIC_READ));
  if (entree.h == nullptr) return EchecProgramme{true, messageSysteme(GetLastError())};

  auto r = demarrer(argv, entree.h, sortieEcriture.h, erreursEcriture.h);
  if (auto* erreur = std::get_if<std::string>(&r)) return EchecProgramme{true, *erreur};
  const auto pi = std::get<PROCESS_INFORMATION>(r);
  CloseHandle(pi.hThread);
  Poignee processus(pi.hProcess);
  // The child has its copies: once it ends, the reads below see the end of the pipes.
  sortieEcriture.fermer();
  erreursEcriture.fermer();
  entree.fermer();

  SortieProgramme resultat;
  bool tronqueeSortie = false;
  bool tronqueeErreurs = false;
  std::thread lecteurSortie([&] { lireTout(sortieLecture.h, resultat.sortie, limiteOctets, tronqueeSortie); });
  std::thread lecteurErreurs([&] { lireTout(erreursLecture.h, resultat.erreurs, limiteOctets, tronqueeErreurs); });
  const DWORD attente = WaitForSingleObject(processus.h, delaiMs < 0 ? 0 : static_cast<DWORD>(delaiMs));
  if (attente != WAIT_OBJECT_0) {
    const DWORD code = attente == WAIT_TIMEOUT ? static_cast<DWORD>(WAIT_TIMEOUT) : GetLastError();
    TerminateProcess(processus.h, 1);
    WaitForSingleObject(processus.h, INFINITE);
    lecteurSortie.join();
    lecteurErreurs.join();
    return EchecProgramme{false, messageSysteme(code)};
  }
  lecteurSortie.join();
  lecteurErreurs.join();
  DWORD code = 0;
  if (!GetExitCodeProcess(processus.h, &code)) return EchecProgramme{false, messageSysteme(GetLastError())};
  resultat.code = static_cast<int>(code);
  resultat.tronquee = tronqueeSortie || tronqueeErreurs;
  return resultat;
}

}  // namespace vestra::plateforme
