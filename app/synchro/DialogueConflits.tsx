// The conflict dialog, above every screen while conflicts wait: the first one side by
// side, field by field, until the user keeps a version or sets them all aside.
import { useEffect, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { Dialogue } from '../commun/ui/Dialogue';
import { useCoquille } from '../coquille/contexte';
import type { ChoixConflit, EntreeConflit } from '../donnees/conflits';
import { annoncerSynchro, useResumeImport } from './annonces';
import {
  badgeConflit,
  ligneModule,
  lignesComparaison,
  messageResolution,
  titreConflits,
  versionOuUn,
} from './conflits';
import { resoudreConflitPaquet } from './resolution';
import './synchro.css';

export interface PropsConflits {
  /** The first pending entry was dealt with. */
  resolu: () => void;
  /** Sets every pending entry aside. */
  reporter: () => void;
  /** Resolution of a team device's conflict, provided by the team-device session. */
  resoudreWifi?: (e: EntreeConflit, choix: ChoixConflit) => Promise<void>;
}

export function DialogueConflits({ resolu, reporter, resoudreWifi }: PropsConflits) {
  const { conflits, utilisateur, recompter, signalerSurcouche } = useCoquille();
  const [enCours, setEnCours] = useState(false);
  const resume = useResumeImport();
  // Why the last choice could not be applied (the entry then stays first).
  const [echec, setEchec] = useState<{ entree: EntreeConflit; message: string } | null>(null);
  const e = conflits[0];

  // The back action sets them aside, as "Reporter" does.
  useEffect(() => signalerSurcouche('conflits', reporter), [signalerSurcouche, reporter]);

  if (!e) return null;
  const choisir = async (choix: ChoixConflit) => {
    setEnCours(true);
    setEchec(null);
    try {
      if (e.source === 'wifi') {
        if (resoudreWifi) await resoudreWifi(e, choix);
      } else {
        await resoudreConflitPaquet(e, choix, utilisateur || 'proprietaire');
        await recompter();
        annoncerSynchro(messageResolution(e, choix));
      }
      resolu();
    } catch (err) {
      // Nothing was written: the entry stays first and the dialog open. A team device's
      // resolution fails with a French sentence for the user; a store failure says nothing.
      if (e.source === 'wifi' && err instanceof Error) setEchec({ entree: e, message: err.message });
    } finally {
      setEnCours(false);
    }
  };

  const lignes = lignesComparaison(e);
  return (
    <Dialogue
      ouvert
      nom={titreConflits(conflits.length)}
      titre={titreConflits(conflits.length)}
      onFermer={reporter}
      largeur={760}
      actions={
        <>
          <Bouton disabled={enCours} onClick={() => void choisir('distant')}>
            Prendre la version distante
          </Bouton>
          <Bouton variante="primaire" disabled={enCours} onClick={() => void choisir('local')}>
            Garder ma version locale
          </Bouton>
        </>
      }
    >
      <div className="s-conflit__entete">
        <p className="s-conflit__module">
          {ligneModule(e)} <span className={`s-badge s-badge--${e.source}`}>{badgeConflit(e)}</span>
        </p>
        <Bouton className="s-conflit__reporter" disabled={enCours} onClick={reporter}>
          Reporter
        </Bouton>
      </div>
      {resume && e.source === 'paquet' && (
        <p className="s-conflit__resume" role="status">
          {resume}
        </p>
      )}
      {echec?.entree === e && echec.message && (
        <p className="v-message v-message--erreur" role="alert">
          {echec.message}
        </p>
      )}
      <p className="v-doux">
        Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la
        version à conserver : aucune donnée n'est écrasée silencieusement.
      </p>
      <div className="s-conflit__table">
        <table>
          <thead>
            <tr>
              <th scope="col">Champ</th>
              <th scope="col">Ma version locale (v{versionOuUn(e.local)})</th>
              <th scope="col">Version distante / Maître (v{versionOuUn(e.distant)})</th>
            </tr>
          </thead>
          <tbody>
            {lignes.map((l) => (
              <tr key={l.cle} className={l.differe ? 's-differe' : undefined}>
                <th scope="row">{l.libelle}</th>
                <td>{l.local}</td>
                <td>{l.distant}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Dialogue>
  );
}
