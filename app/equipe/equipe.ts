// Team work on the principal device while the page lives: the server's state, the
// invitation list, and the pull cycle that applies collaborators' changes and feeds the
// server the data. The cycle is an object made with what it reaches (the team server's
// commands, a clock); the page has one, screens follow it through `useEquipe`.
import { useSyncExternalStore } from 'react';
import { ecouterEcritures } from '../donnees/base';
import type { EntreeConflit } from '../donnees/conflits';
import type { Structure } from '../donnees/identite';
import { hotePresent } from '../natif/pont';
import { fusionnerComptesServeur } from './comptesServeur';
import { appliquerEnAttente, garderMutations, type BilanApplication } from './enAttente';
import { ecrireInvitations, lireInvitations, type Invitation } from './invitations';
import { construireSnapshot } from './snapshot';
import { ETAT_DEFAUT, lireEtat, serveurWifi, type VueServeur, type ResultatTirage } from './serveurWifi';

export const PERIODE_CYCLE = 2000;
/**
 * Without any change seen, the data are read again this often (about 5 minutes) and
 * pushed only when they differ: a change this page did not hear of still reaches the
 * server, and team devices keep their unchanged copies.
 */
const CYCLES_ENTRE_RAFRAICHISSEMENTS = 150;
/** Stores whose writes never reach a team device: no push for them. */
const HORS_SNAPSHOT = new Set(['journal', 'formation']);

export interface EtatEquipe {
  serveur: VueServeur;
  invitations: Invitation[];
  /** The invitation shown on the team screen, with the link it shows. */
  invitationAffichee: Invitation | null;
  /** The team screen's message line (kept while the owner is elsewhere). */
  message: string | null;
}

/** What the team work needs from the shell. */
export interface LiensEquipe {
  recompter: () => Promise<void>;
  rechargerComptes: () => Promise<void>;
  identite: () => Structure;
  /** Records the owner changed after the server's copy was made, with the device's version. */
  ajouterConflits?: (entrees: readonly EntreeConflit[]) => void;
}

/** The team server's commands the cycle uses. */
export interface ServeurEquipe {
  tirer: () => Promise<ResultatTirage>;
  confirmer: (lot: number) => Promise<void>;
  majSnapshot: (snapshotJson: string) => Promise<void>;
  etat: () => Promise<VueServeur>;
}

/** Runs `fn` every `ms` until the answered function is called. */
export type Repeter = (fn: () => void, ms: number) => () => void;

export const repeterReel: Repeter = (fn, ms) => {
  const id = setInterval(fn, ms);
  return () => clearInterval(id);
};

export interface DependancesEquipe {
  serveur: ServeurEquipe;
  repeter: Repeter;
  /** Whether a native host (and so a team server) can be there. */
  hote: () => boolean;
}

export type Equipe = ReturnType<typeof creerEquipe>;

export function creerEquipe({ serveur, repeter, hote }: DependancesEquipe) {
  let etat: EtatEquipe = { serveur: { ...ETAT_DEFAUT }, invitations: [], invitationAffichee: null, message: null };
  const ecouteurs = new Set<() => void>();
  let liens: LiensEquipe | null = null;
  let arreterMinuterie: (() => void) | null = null;
  let arreterEcoute: (() => void) | null = null;
  let cycleEnCours: Promise<void> | null = null;
  let relancer = false;
  // Committed writes heard, and how many of them the last pushed snapshot holds.
  let changements = 0;
  let changementsPousses = -1;
  let cyclesSansPoussee = 0;
  let etatPris = false;
  let dernierPousse = '';
  // Raised when the page lets go: a cycle still running then stops before its next step.
  let branchement = 0;

  function publier(suite: Partial<EtatEquipe>): void {
    etat = { ...etat, ...suite };
    for (const e of ecouteurs) e();
  }

  const lireEtatEquipe = () => etat;
  const abonner = (e: () => void) => {
    ecouteurs.add(e);
    return () => {
      ecouteurs.delete(e);
    };
  };

  function planifier(): void {
    const actif = etat.serveur.actif && hote() && liens !== null;
    if (actif && !arreterMinuterie) arreterMinuterie = repeter(() => void tirerMutations(), PERIODE_CYCLE);
    if (!actif && arreterMinuterie) {
      arreterMinuterie();
      arreterMinuterie = null;
    }
  }

  function definirEtatServeur(s: VueServeur): void {
    publier({ serveur: s });
    planifier();
  }

  async function definirInvitations(liste: Invitation[]): Promise<void> {
    publier({ invitations: liste });
    await ecrireInvitations(liste);
  }

  const snapshotCourant = (): Promise<string> =>
    construireSnapshot(liens?.identite() ?? ({} as Structure), etat.invitations);

  function rendreCompte(bilan: BilanApplication): void {
    if (bilan.conflits.length) liens?.ajouterConflits?.(bilan.conflits);
    if (bilan.refus.length) {
      publier({
        message: `Modification d'un collaborateur refusée : ${bilan.refus[bilan.refus.length - 1]}`,
      });
    }
  }

  async function cycle(): Promise<void> {
    const depart = branchement;
    const encoreBranche = () => {
      if (branchement !== depart) throw new Error('Travail d’équipe débranché');
    };
    const r = await serveur.tirer();
    encoreBranche();
    // The server applied these to its own copy: whatever this page made of them (a
    // conflict, a refusal), its copy must be laid over the server's again.
    if (r.mutations.length > 0) {
      dernierPousse = '';
      changements++;
    }
    await garderMutations(r.mutations, r.lot);
    // Stored: the server may forget the batch. A failed confirmation only means the batch
    // comes again, and is then skipped.
    if (r.lot > 0) await serveur.confirmer(r.lot).catch(() => undefined);
    encoreBranche();
    const bilan = await appliquerEnAttente();
    rendreCompte(bilan);
    if (r.comptes_maj?.length && (await fusionnerComptesServeur(r.comptes_maj)) > 0) await liens?.rechargerComptes();
    if (r.invitations_maj) await definirInvitations(r.invitations_maj);
    if (bilan.appliquees > 0) await liens?.recompter();
    publier({
      serveur: {
        ...etat.serveur,
        sessions: r.sessions ?? etat.serveur.sessions,
        demandes: r.demandes ?? etat.serveur.demandes,
        revision: r.revision ?? etat.serveur.revision,
      },
    });
    // The server applies accepted changes to its own copy: a fresh snapshot is needed only
    // when a write committed here since the last push, and now and then to be safe.
    cyclesSansPoussee++;
    if (changements !== changementsPousses || cyclesSansPoussee >= CYCLES_ENTRE_RAFRAICHISSEMENTS) {
      const vus = changements;
      const texte = await snapshotCourant();
      encoreBranche();
      if (texte !== dernierPousse) {
        await serveur.majSnapshot(texte);
        dernierPousse = texte;
      }
      changementsPousses = vus;
      cyclesSansPoussee = 0;
    }
  }

  /**
   * One pull cycle, at most one at a time: a request made while one runs is served by
   * running once more right after it, and so is a write committed after the cycle read
   * its snapshot. Failures are silent; the next cycle starts afresh.
   */
  function tirerMutations(): Promise<void> {
    if (!etat.serveur.actif || !hote()) return Promise.resolve();
    if (cycleEnCours) {
      relancer = true;
      return cycleEnCours;
    }
    cycleEnCours = (async () => {
      try {
        let reussi = true;
        do {
          relancer = false;
          try {
            await cycle();
            reussi = true;
          } catch {
            reussi = false;
          }
        } while (etat.serveur.actif && (relancer || (reussi && changements !== changementsPousses)));
      } finally {
        cycleEnCours = null;
      }
    })();
    return cycleEnCours;
  }

  /** Any committed write of data the team devices see: push it at once. */
  function surEcriture(magasins: readonly string[]): void {
    if (magasins.every((m) => HORS_SNAPSHOT.has(m))) return;
    changements++;
    if (!cycleEnCours) void tirerMutations();
  }

  /**
   * Connects the team work to the shell once a session is open: changes a previous run
   * left unapplied are applied, the invitation list is read, and a server still running
   * in the host is taken up with its cycle.
   */
  async function brancher(l: LiensEquipe, etatDemarrage: unknown = null): Promise<void> {
    liens = l;
    arreterEcoute?.();
    arreterEcoute = ecouterEcritures(surEcriture);
    try {
      const bilan = await appliquerEnAttente();
      rendreCompte(bilan);
      if (bilan.appliquees > 0) await l.recompter();
    } catch {
      /* applied at the next cycle */
    }
    publier({ invitations: (await lireInvitations().catch(() => null)) ?? etat.invitations });
    // The state read at start-up is taken once; later sessions ask the host again.
    if (etatDemarrage !== null && !etatPris) {
      etatPris = true;
      definirEtatServeur(lireEtat(etatDemarrage));
    } else if (hote()) definirEtatServeur(await serveur.etat());
  }

  /** Stops the cycle and stops listening (the session closed, or this device became a team device). */
  function debrancher(): void {
    branchement++;
    liens = null;
    arreterEcoute?.();
    arreterEcoute = null;
    arreterMinuterie?.();
    arreterMinuterie = null;
  }

  return {
    lireEtatEquipe,
    abonner,
    definirMessageEquipe: (message: string | null) => publier({ message }),
    definirEtatServeur,
    afficherInvitation: (invitationAffichee: Invitation | null) => publier({ invitationAffichee }),
    definirInvitations,
    snapshotCourant,
    tirerMutations,
    brancher,
    debrancher,
  };
}

/** The page's one team work. */
const equipe = creerEquipe({ serveur: serveurWifi, repeter: repeterReel, hote: hotePresent });

export const {
  lireEtatEquipe,
  definirMessageEquipe,
  definirEtatServeur,
  afficherInvitation,
  definirInvitations,
  snapshotCourant,
  tirerMutations,
  brancher,
  debrancher,
} = equipe;

export function useEquipe(): EtatEquipe {
  return useSyncExternalStore(equipe.abonner, lireEtatEquipe, lireEtatEquipe);
}
