// The shell's side of a team device: resuming its session at start, opening it from the
// join screen, ending it with the message the join screen shows, and leaving the mode.
// The team-device code itself loads only on a team device.
import { useCallback, useState } from 'react';
import type { Compte } from '../comptes/compte';
import type { EntreeConflit } from '../donnees/conflits';
import { fusionnerIdentite, type Structure } from '../donnees/identite';
import type { Detection } from '../secondaire/detection';
import { lireIndices } from '../secondaire/indices';
import { hotePresent } from '../natif/pont';
import { useDernier } from './useDernier';

type ObjetJson = Record<string, unknown>;

export interface LiensAppareilEquipe {
  definirCompteEquipe: (c: Compte | null) => void;
  definirIdentite: (s: Structure) => void;
  fermerSurcouches: () => void;
  allerAccueil: () => void;
  recompter: () => Promise<void>;
  ajouterConflits: (e: readonly EntreeConflit[]) => void;
}

export interface InfosRejoindre {
  organisation?: string;
  inviteParam: string;
  /** The message the join screen opens with (revocation, logout, inactivity). */
  erreur: string;
  peutQuitter: boolean;
}

const chargerSession = () => import('../secondaire/session');
const chargerCanal = () => import('../modules/canal');

export function useAppareilEquipe(liens: LiensAppareilEquipe) {
  const l = useDernier(liens);
  const [infos, setInfos] = useState<InfosRejoindre>(() => ({
    inviteParam: '',
    erreur: '',
    peutQuitter: hotePresent() || !lireIndices().serviParPrincipal,
  }));

  const surFin = useCallback(
    (message: string) => {
      void chargerCanal().then((c) => c.definirEnvoyerModification(null));
      l.current.fermerSurcouches();
      l.current.definirCompteEquipe(null);
      setInfos((i) => ({ ...i, erreur: message }));
    },
    [l],
  );

  /** Opens the session from the principal's answer (`token`, `compte`, `structure`). */
  const ouvrir = useCallback(
    async (reponse: ObjetJson, premier?: ObjetJson) => {
      const jeton = reponse.token;
      const compte = reponse.compte as Compte | undefined;
      if (typeof jeton !== 'string' || !compte) return;
      const [session, canal] = await Promise.all([chargerSession(), chargerCanal()]);
      canal.definirEnvoyerModification(session.envoyerModification);
      session.ouvrirSessionEquipe(
        jeton,
        compte,
        {
          surFin,
          surCompte: (c) => l.current.definirCompteEquipe(c),
          surStructure: (s) => l.current.definirIdentite(fusionnerIdentite(s)),
          ajouterConflits: (e) => l.current.ajouterConflits(e),
          recompter: () => l.current.recompter(),
        },
        premier,
      );
      setInfos((i) => ({ ...i, erreur: '' }));
      l.current.definirIdentite(fusionnerIdentite(reponse.structure));
      l.current.definirCompteEquipe(compte);
      l.current.allerAccueil();
    },
    [l, surFin],
  );

  /** At start-up on a team device: this window's session, or a new one through the record. */
  const reprendre = useCallback(
    async (d: Detection) => {
      setInfos((i) => ({ ...i, organisation: d.structure_nom || undefined, inviteParam: d.inviteParam }));
      const session = await chargerSession();
      const r = await session.reprendreSession();
      if ('jeton' in r) await ouvrir({ ...r.reponse, token: r.jeton }, r.reponse);
      else setInfos((i) => ({ ...i, erreur: r.erreur }));
    },
    [ouvrir],
  );

  const terminer = useCallback(async (message: string) => {
    const session = await chargerSession();
    await session.terminerSession(message);
  }, []);

  const quitterMode = useCallback(async () => {
    const [{ quitterModeSecondaire }] = await Promise.all([import('../secondaire/stockage')]);
    quitterModeSecondaire();
    setInfos((i) => ({ ...i, erreur: '' }));
  }, []);

  return { infos, ouvrir, reprendre, terminer, quitterMode };
}
