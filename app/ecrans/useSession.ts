// The session of the principal device: the accounts, the account whose session is
// open, the lock and its reason, and the switch to and from the team-device mode.
// Every action returned keeps its identity for the life of the shell.
import { useCallback, useRef, useState } from 'react';
import { demanderStockagePersistant } from '../commun/persistance';
import { ecrireLocal, ecrireSession, retirerSession } from '../commun/stockage';
import { lireTout } from '../donnees/base';
import type { Compte } from '../comptes/compte';
import {
  CLE_SESSION,
  RAISON_ARRIERE_PLAN,
  RAISON_MANUELLE,
  sessionAuDemarrage,
  type EtatSessionDemarrage,
} from '../comptes/session';
import type { Structure } from '../donnees/identite';
import { useDernier } from './useDernier';

export { CLE_MODE as CLE_MODE_SECONDAIRE } from '../secondaire/stockage';
import { CLE_MODE as CLE_MODE_SECONDAIRE } from '../secondaire/stockage';

export const MSG_DECONNEXION_EQUIPE = "Vous avez été déconnecté de l'équipe.";
const MSG_INACTIVITE_EQUIPE = "Session Wi-Fi expirée après 5 minutes d'inactivité.";
const MSG_ARRIERE_PLAN_EQUIPE = "Session Wi-Fi fermée après 5 minutes d'inactivité.";

/** What the session needs from the rest of the shell (stable functions). */
export interface LiensSession {
  secondaire: boolean;
  definirSecondaire: (actif: boolean) => void;
  fermerSurcouches: () => void;
  fermerTiroirs: () => void;
  allerAccueil: () => void;
  recompter: () => Promise<void>;
  definirIdentite: (identite: Structure) => void;
  /** Takes the theme the account chose when its session opens. */
  prendreThemeCompte: (compteId: string) => void;
  /** Applies the theme in force at once (before the lock screen shows). */
  appliquerThemeCourant: () => void;
  /** Ends a team device's session with the message its join screen shows. */
  terminerSessionEquipe: (message: string) => void;
}

export function useSession(liens: LiensSession) {
  const [comptes, setComptes] = useState<Compte[]>([]);
  const [compte, setCompte] = useState<Compte | null>(null);
  const [verrouille, setVerrouille] = useState(false);
  const [raison, setRaison] = useState('');
  const derniereSaisie = useRef(Date.now());
  const l = useDernier(liens);

  const prendreDepart = useCallback((liste: Compte[], depart: EtatSessionDemarrage) => {
    setComptes(liste);
    setCompte(depart.compte);
    setVerrouille(depart.verrouille);
    setRaison(depart.raison);
  }, []);

  /** The session the page starts with (a marked session reopens without the PIN). */
  const demarrer = useCallback(
    (liste: Compte[], depart: EtatSessionDemarrage) => {
      prendreDepart(liste, depart);
      if (depart.compte && !depart.verrouille) {
        derniereSaisie.current = Date.now();
        l.current.prendreThemeCompte(depart.compte.id);
      }
    },
    [prendreDepart, l],
  );

  const ouvrirSession = useCallback(
    (c: Compte, liste?: Compte[], identite?: Structure) => {
      ecrireSession(CLE_SESSION, c.id);
      derniereSaisie.current = Date.now();
      if (liste) setComptes(liste);
      if (identite) l.current.definirIdentite(identite);
      setCompte(c);
      setVerrouille(false);
      setRaison('');
      l.current.prendreThemeCompte(c.id);
      l.current.allerAccueil();
      void l.current.recompter();
      // Asked at setup and after each unlock until the browser grants it.
      void demanderStockagePersistant();
    },
    [l],
  );

  const verrouillerAvec = useCallback(
    (motif: string) => {
      l.current.fermerSurcouches();
      retirerSession(CLE_SESSION);
      setRaison(motif);
      setVerrouille(true);
      l.current.fermerTiroirs();
      // The lock screen checks PINs against the accounts as stored now: one added or
      // revoked since start-up (another tab, the team screen) counts from this lock on.
      lireTout<Compte>('comptes').then(setComptes, () => {
        /* the accounts already held stay */
      });
    },
    [l],
  );

  /** End of a session by a timer: a lock, or on a team device the end of its team session. */
  const terminerSession = useCallback(
    (motif: string) => {
      if (l.current.secondaire) {
        l.current.terminerSessionEquipe(
          motif === RAISON_ARRIERE_PLAN ? MSG_ARRIERE_PLAN_EQUIPE : MSG_INACTIVITE_EQUIPE,
        );
      } else verrouillerAvec(motif);
    },
    [l, verrouillerAvec],
  );

  const verrouiller = useCallback(() => {
    l.current.appliquerThemeCourant();
    if (l.current.secondaire) {
      // Team logout belongs to the team session; back to the join screen.
      l.current.terminerSessionEquipe(MSG_DECONNEXION_EQUIPE);
      return;
    }
    verrouillerAvec(RAISON_MANUELLE);
  }, [l, verrouillerAvec]);

  /** A team device's session opened (or ended, with null): its account is the principal's. */
  const definirCompteEquipe = useCallback((c: Compte | null) => {
    if (c) derniereSaisie.current = Date.now();
    setCompte(c);
    setVerrouille(false);
  }, []);

  const rechargerComptes = useCallback(async () => {
    setComptes(await lireTout<Compte>('comptes'));
  }, []);

  // A team device's account comes from its team session only: whatever this device
  // had open (or locked) is left behind, so the switch can never bypass the PIN.
  const passerSecondaire = useCallback(() => {
    ecrireLocal(CLE_MODE_SECONDAIRE, '1');
    retirerSession(CLE_SESSION);
    setCompte(null);
    setVerrouille(false);
    l.current.definirSecondaire(true);
  }, [l]);

  // Reads the accounts again and takes the start-up session rules from there.
  const reprendreSession = useCallback(async () => {
    const liste = await lireTout<Compte>('comptes');
    prendreDepart(liste, sessionAuDemarrage(liste, null));
  }, [prendreDepart]);

  const quitterSecondaire = useCallback(async () => {
    await reprendreSession();
    l.current.definirSecondaire(false);
  }, [reprendreSession, l]);

  return {
    comptes,
    setComptes,
    compte,
    verrouille,
    raison,
    derniereSaisie,
    demarrer,
    ouvrirSession,
    verrouiller,
    terminerSession,
    rechargerComptes,
    passerSecondaire,
    definirCompteEquipe,
    reprendreSession,
    quitterSecondaire,
  };
}
