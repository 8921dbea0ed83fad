// What the shell offers to the screens it hosts. Screens read it with useCoquille();
// members are only ever added, never renamed, so every screen can rely on them.
import { createContext, useContext, type ReactNode } from 'react';
import type { Compte } from '../comptes/compte';
import type { Capacites, Role } from '../comptes/roles';
import type { Structure } from '../donnees/identite';
import type { Theme } from '../donnees/apparence';
import type { EntreeConflit } from '../donnees/conflits';

export type { Capacites, Role } from '../comptes/roles';

export type Ecran =
  'accueil' | 'module' | 'parametres' | 'mises_a_jour' | 'equipe' | 'journal' | 'formation' | 'aide' | 'apropos';

/** Overlays that a back request closes before leaving the screen, in the order they are handled. */
export type Surcouche = 'apercu' | 'visionneuse' | 'calendrier' | 'sauvegarde' | 'conflits';

/** Phone below 640 px (or a small coarse-pointer screen), tablet up to 1023 px, desktop beyond. */
export type Disposition = 'telephone' | 'tablette' | 'bureau';

export interface ServicesCoquille {
  /** Account whose session is open (null only outside a session). */
  compte: Compte | null;
  /** Identifier written in the journal for this session's changes ("proprietaire" when none). */
  utilisateur: string;
  role: Role;
  capacites: Capacites;
  /** All accounts as last read from the store. */
  comptes: Compte[];
  rechargerComptes: () => Promise<void>;

  identite: Structure;
  /** Takes a freshly saved identity into the shell (header, dashboard, documents). */
  definirIdentite: (identite: Structure) => void;
  /** Telephone prefix proposed for new collaborators: the identity country's code and a space. */
  indicatifTelephone: string;

  modeSecondaire: boolean;
  modeFormation: boolean;
  definirModeFormation: (actif: boolean) => void;
  /** Selects a module and turns the training mode on. */
  pratiquerModule: (moduleId: string) => void;

  /** Per-module record counts (training records excluded). */
  comptages: Readonly<Record<string, number>>;
  recompter: () => Promise<void>;
  /** A screen wrote data: recount (and later refresh what team devices see). */
  donneesModifiees: () => void;

  ecran: Ecran;
  moduleId: string;
  ouvrirEcran: (ecran: Ecran, reinitialiser?: boolean) => void;
  ouvrirModule: (moduleId: string) => void;
  /** Raises a back request, as the "Retour" buttons do. */
  retour: () => void;

  /**
   * Declares an overlay open so the back request deals with it first; call the
   * returned function when it closes. "apercu", "sauvegarde" and "conflits" are closed
   * by calling `fermer`; for "visionneuse" and "calendrier" the shell raises the
   * `vestra-back-viewer` / `vestra-back-cal` window events, which the screen handles
   * (cancel `vestra-back-viewer` when it consumed the request).
   * The module screen listens to `vestra-back-module` (cancel it when consumed).
   * When the session locks, every declared overlay is closed through `fermer`, and
   * the window event `vestra-verrouillage` is raised for anything else drawn on top.
   */
  signalerSurcouche: (genre: Surcouche, fermer?: () => void) => () => void;
  /** The module form has (or no longer has) unsaved changes: the shell then holds navigation. */
  signalerFormulaireModifie: (modifie: boolean) => void;
  /** "liste" while the module list shows; any other value hides the phone's bottom bar. */
  signalerSousVue: (vue: string) => void;
  /** Extra content shown at the right of the contextual bar of the current screen (null removes it). */
  definirBarreContextuelle: (contenu: ReactNode | null) => void;

  disposition: Disposition;
  telephone: boolean;
  theme: Theme;
  basculerTheme: () => void;
  /** Lock action (or team logout in secondary mode). */
  verrouiller: () => void;

  /** Records changed on two devices, waiting for the user's choice (memory only). */
  conflits: readonly EntreeConflit[];
  /** Appends conflicts after those already pending; the dialog shows the first. */
  ajouterConflits: (entrees: readonly EntreeConflit[]) => void;
  /** The user set the pending conflicts aside ("Reporter"): they stay listed, the dialog is closed. */
  conflitsReportes: boolean;
  /** Opens the conflict dialog again on the first pending conflict. */
  rouvrirConflits: () => void;

  /** Reminder dot of the updates entries. */
  rappelMaj: boolean;
  definirRappelMaj: (actif: boolean) => void;

  /**
   * Shows content above every screen (e.g. the preview dialog of a document the
   * dashboard builds); null removes it. Pair it with signalerSurcouche('apercu', ...)
   * so the back request closes it.
   */
  afficherSurcouche: (contenu: ReactNode | null) => void;
}

export const ContexteCoquille = createContext<ServicesCoquille | null>(null);

export function useCoquille(): ServicesCoquille {
  const c = useContext(ContexteCoquille);
  if (!c) throw new Error("useCoquille doit être appelé dans la coquille de l'application.");
  return c;
}

/** The shell when there is one; null when a piece is rendered on its own. */
export function useCoquilleOptionnelle(): ServicesCoquille | null {
  return useContext(ContexteCoquille);
}
