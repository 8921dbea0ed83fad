// Screen choice, history and back rules of the shell, kept free of React so they can
// be reasoned about (and tested) as plain state transitions.
import type { Capacites } from '../comptes/roles';
import type { Ecran, Surcouche } from '../coquille/contexte';

export type { Ecran, Surcouche } from '../coquille/contexte';

export interface DescriptionEcran {
  titreDefaut: string;
  barreContextuelle: boolean;
  barreBasse: boolean;
  boutonAccueil: boolean;
}

export const ECRANS: Readonly<Record<Ecran, DescriptionEcran>> = {
  accueil: { titreDefaut: 'Tableau de bord', barreContextuelle: false, barreBasse: true, boutonAccueil: false },
  module: { titreDefaut: 'Module métier', barreContextuelle: false, barreBasse: true, boutonAccueil: false },
  parametres: { titreDefaut: 'Paramètres', barreContextuelle: true, barreBasse: false, boutonAccueil: true },
  mises_a_jour: {
    titreDefaut: 'Mises à jour & Nouveautés',
    barreContextuelle: true,
    barreBasse: false,
    boutonAccueil: true,
  },
  equipe: { titreDefaut: 'Équipe & Wi-Fi local', barreContextuelle: true, barreBasse: false, boutonAccueil: true },
  journal: { titreDefaut: "Journal d'audit SHA-256", barreContextuelle: true, barreBasse: false, boutonAccueil: true },
  formation: { titreDefaut: 'Formation hors ligne', barreContextuelle: true, barreBasse: false, boutonAccueil: true },
  aide: { titreDefaut: 'Aide interactive', barreContextuelle: true, barreBasse: false, boutonAccueil: true },
  apropos: { titreDefaut: 'À propos', barreContextuelle: true, barreBasse: false, boutonAccueil: true },
};

export const TAILLE_HISTORIQUE = 40;

export function estEcran(v: unknown): v is Ecran {
  return typeof v === 'string' && Object.prototype.hasOwnProperty.call(ECRANS, v);
}

/** Whether the current session may open a screen. */
export function accesAutorise(ecran: Ecran, capacites: Capacites, secondaire: boolean): boolean {
  switch (ecran) {
    case 'equipe':
      return !secondaire && capacites.peutGererEquipe;
    case 'journal':
      return !secondaire && capacites.peutVoirAudit;
    case 'parametres':
      return !secondaire && capacites.peutGererParametres;
    case 'mises_a_jour':
      return !secondaire;
    default:
      return true;
  }
}

export interface Position {
  ecran: Ecran;
  moduleId?: string;
}

export type Navigation = { type: 'ecran'; ecran: Ecran; reinitialiser: boolean } | { type: 'module'; moduleId: string };

export interface EtatNavigation {
  ecran: Ecran;
  moduleId: string;
  historique: Position[];
  formulaireModifie: boolean;
  sousVue: string;
  tiroirModules: boolean;
  tiroirPlus: boolean;
  /** A navigation held back until the user confirms leaving a dirty form. */
  enAttente: Navigation | null;
  /**
   * Raised by every navigation carried out: choosing the module already shown must
   * still bring a fresh list, not leave a form on screen that the guard forgot.
   */
  entree: number;
}

export function etatInitial(premierModule: string): EtatNavigation {
  return {
    ecran: 'accueil',
    moduleId: premierModule,
    historique: [],
    formulaireModifie: false,
    sousVue: 'liste',
    tiroirModules: false,
    tiroirPlus: false,
    enAttente: null,
    entree: 0,
  };
}

function positionCourante(etat: EtatNavigation): Position {
  return etat.ecran === 'module' ? { ecran: 'module', moduleId: etat.moduleId } : { ecran: etat.ecran };
}

const memePosition = (a: Position, b: Position) =>
  a.ecran === b.ecran && (a.ecran !== 'module' || a.moduleId === b.moduleId);

function empiler(historique: Position[], quittee: Position, cible: Position): Position[] {
  if (memePosition(quittee, cible)) return historique;
  const suite = [...historique, quittee];
  return suite.length > TAILLE_HISTORIQUE ? suite.slice(suite.length - TAILLE_HISTORIQUE) : suite;
}

/**
 * A menu entry or a screen asks to go somewhere. With a dirty form on the module
 * screen the move is held (the unsaved-changes dialog shows while `enAttente` is set).
 * `null` means the access rules refused it: nothing happens.
 */
export function demanderNavigation(
  etat: EtatNavigation,
  nav: Navigation,
  capacites: Capacites,
  secondaire: boolean,
): EtatNavigation | null {
  if (nav.type === 'ecran' && !accesAutorise(nav.ecran, capacites, secondaire)) return null;
  if (etat.ecran === 'module' && etat.formulaireModifie) {
    return { ...etat, tiroirModules: false, tiroirPlus: false, enAttente: nav };
  }
  return appliquerNavigation(etat, nav);
}

/** Carries out a navigation that passed the guard. */
export function appliquerNavigation(etat: EtatNavigation, nav: Navigation): EtatNavigation {
  const quittee = positionCourante(etat);
  const base = {
    ...etat,
    formulaireModifie: false,
    sousVue: 'liste',
    tiroirModules: false,
    tiroirPlus: false,
    enAttente: null,
    entree: etat.entree + 1,
  };
  if (nav.type === 'module') {
    const cible: Position = { ecran: 'module', moduleId: nav.moduleId };
    return { ...base, historique: empiler(etat.historique, quittee, cible), moduleId: nav.moduleId, ecran: 'module' };
  }
  const historique =
    nav.reinitialiser || nav.ecran === 'accueil' ? [] : empiler(etat.historique, quittee, { ecran: nav.ecran });
  return { ...base, historique, ecran: nav.ecran };
}

/** "Continuer la saisie": stay on the form. */
export function continuerSaisie(etat: EtatNavigation): EtatNavigation {
  return { ...etat, enAttente: null };
}

/** "Quitter sans enregistrer": drop the changes and carry out the held navigation. */
export function quitterSansEnregistrer(etat: EtatNavigation): EtatNavigation {
  const nav = etat.enAttente;
  const propre = { ...etat, enAttente: null, formulaireModifie: false };
  return nav ? appliquerNavigation(propre, nav) : propre;
}

/** Last step of a back request: return to the previous position, or home. No guard here. */
export function depilerHistorique(etat: EtatNavigation): EtatNavigation {
  let cible: Position | undefined;
  let historique = etat.historique;
  if (historique.length > 0) {
    cible = historique[historique.length - 1];
    historique = historique.slice(0, -1);
  } else if (etat.ecran !== 'accueil') {
    cible = { ecran: 'accueil' };
  }
  if (!cible) return etat;
  return {
    ...etat,
    historique,
    ecran: cible.ecran,
    moduleId: cible.moduleId ?? etat.moduleId,
    formulaireModifie: false,
    sousVue: 'liste',
    entree: etat.entree + 1,
  };
}

export interface ContexteRetour {
  /** Closing function of each overlay currently open (absent = closed). */
  surcouches: Partial<Record<Surcouche, () => void>>;
  /** Raises a window event; answers true when a listener cancelled it. */
  emettre: (nom: string, annulable: boolean) => boolean;
}

/**
 * One back request: the first case that applies is handled and the rest skipped.
 * Overlays owned by other screens are closed through their registered function or
 * through the `vestra-back-*` events those screens listen to.
 */
export function traiterRetour(etat: EtatNavigation, ctx: ContexteRetour): EtatNavigation {
  const s = ctx.surcouches;
  if (s.apercu) {
    s.apercu();
    return etat;
  }
  if (s.visionneuse && ctx.emettre('vestra-back-viewer', true)) return etat;
  if (s.calendrier) {
    ctx.emettre('vestra-back-cal', false);
    return etat;
  }
  if (etat.enAttente) return continuerSaisie(etat);
  if (s.sauvegarde) {
    s.sauvegarde();
    return etat;
  }
  if (s.conflits) {
    s.conflits();
    return etat;
  }
  if (etat.tiroirModules || etat.tiroirPlus) return { ...etat, tiroirModules: false, tiroirPlus: false };
  if (ctx.emettre('vestra-back-module', true)) return etat;
  return depilerHistorique(etat);
}
