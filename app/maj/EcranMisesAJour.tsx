// The updates screen: the installed version, a check made only on request, the verified
// new version with its download and install, then the news journal (a slot the shell
// fills).
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { dateFr } from '../commun/temps';
import { useCoquille } from '../coquille/contexte';
import { installerMiseAJour, megaOctets, type ProgressionMaj } from './installation';
import { empreinteManifeste, texte, type ManifesteMaj } from './manifeste';
import { derniereVerification } from './rappel';
import { VERSION_ACTUELLE, verifierMiseAJour } from './verification';
import './maj.css';

export const STATUT_VERIFICATION = 'Vérification ponctuelle auprès de VESTRA en cours…';
export const GARANTIE =
  "Une mise à jour conserve toutes vos fiches, vos comptes, vos réglages et votre journal d'audit." +
  " Aucune connexion Internet automatique n'est jamais lancée sans votre accord.";

type Activite = 'repos' | 'verification' | 'installation';

interface Props {
  /** The news journal, shown below. */
  nouveautes?: ReactNode;
}

export function EcranMisesAJour({ nouveautes }: Props) {
  const { utilisateur, definirRappelMaj } = useCoquille();
  const [activite, setActivite] = useState<Activite>('repos');
  const [statut, setStatut] = useState<string | null>(null);
  const [erreur, setErreur] = useState<string | null>(null);
  const [manifeste, setManifeste] = useState<ManifesteMaj | null>(null);
  const [progression, setProgression] = useState<ProgressionMaj | null>(null);
  const [derniere, setDerniere] = useState<number | null>(() => derniereVerification());
  // One check or installation at a time, whatever the buttons' state says.
  const occupe = useRef(false);

  const verifier = useCallback(async () => {
    if (occupe.current) return;
    occupe.current = true;
    setActivite('verification');
    setErreur(null);
    setStatut(STATUT_VERIFICATION);
    try {
      const r = await verifierMiseAJour();
      definirRappelMaj(false);
      setDerniere(derniereVerification());
      if (r.ok) {
        setStatut(r.message);
        setManifeste(r.miseAJourDisponible && r.manifeste ? r.manifeste : null);
      } else {
        setStatut(null);
        setManifeste(null);
        setErreur(r.message);
      }
    } finally {
      occupe.current = false;
      setActivite('repos');
    }
  }, [definirRappelMaj]);

  const installer = useCallback(async () => {
    if (occupe.current || !manifeste) return;
    occupe.current = true;
    setActivite('installation');
    setErreur(null);
    setStatut(null);
    setProgression({ pourcentage: 0, etape: '' });
    try {
      const r = await installerMiseAJour(manifeste, utilisateur || 'proprietaire', setProgression);
      if (r.ok) setStatut(r.message);
      else setErreur(r.message);
    } finally {
      occupe.current = false;
      setActivite('repos');
      setProgression(null);
    }
  }, [manifeste, utilisateur]);

  const reessayer = () => void (manifeste ? installer() : verifier());
  const version = manifeste ? texte(manifeste.latest_version).trim() : '';
  const taille = manifeste ? Number(manifeste.size_bytes) : 0;

  return (
    <div className="m-ecran">
      <section className="v-carte m-entete" aria-labelledby="m-titre">
        <div className="m-entete__texte">
          <h2 id="m-titre">Mises à jour & Nouveautés</h2>
          <p className="v-doux">
            Version installée : {VERSION_ACTUELLE}
            {derniere !== null
              ? ` · Dernière vérification : ${dateFr(new Date(derniere))}`
              : ' · 100 % hors ligne par défaut'}
          </p>
        </div>
        <Bouton variante="primaire" icone="rafraichir" disabled={activite !== 'repos'} onClick={() => void verifier()}>
          {activite === 'verification' ? 'Vérification…' : 'Vérifier les mises à jour'}
        </Bouton>
      </section>

      <p className="m-garantie">{GARANTIE}</p>

      {statut && (
        <div className="v-message v-message--info m-message" role="status" aria-live="polite">
          {statut}
        </div>
      )}
      {erreur && (
        <div className="v-message v-message--erreur m-message m-erreur" role="alert">
          <span>{erreur}</span>
          <Bouton disabled={activite !== 'repos'} onClick={reessayer}>
            Réessayer
          </Bouton>
        </div>
      )}

      {manifeste && (
        <section className="v-carte m-nouvelle" aria-labelledby="m-nouvelle-titre">
          <h3 id="m-nouvelle-titre">Nouvelle version {version} prête à installer</h3>
          <p className="m-empreinte">
            Empreinte vérifiée : {empreinteManifeste(manifeste).slice(0, 16)}…
            {taille > 0 ? ` · Taille : ${megaOctets(taille, 1)} Mo` : ''}
          </p>
          <div>
            <Bouton variante="primaire" disabled={activite !== 'repos'} onClick={() => void installer()}>
              {activite === 'installation' ? 'Téléchargement sécurisé…' : `Télécharger et installer v${version}`}
            </Bouton>
          </div>
          {activite === 'installation' && progression && <Avancement p={progression} />}
        </section>
      )}

      {nouveautes}
    </div>
  );
}

function Avancement({ p }: { p: ProgressionMaj }) {
  const pct = Math.max(0, Math.min(100, Math.round(p.pourcentage)));
  const octets = p.recus ? ` (${megaOctets(p.recus)} Mo${p.total ? ` / ${megaOctets(p.total)} Mo` : ''})` : '';
  return (
    <div className="m-avancement">
      {p.etape && <p className="m-avancement__etape">{p.etape}</p>}
      <p className="m-avancement__chiffre">
        {pct} %{octets}
      </p>
      <div
        className="m-barre"
        role="progressbar"
        aria-label="Avancement de la mise à jour"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={pct}
      >
        <div className="m-barre__plein" style={{ width: `${Math.max(2, pct)}%` }} />
      </div>
    </div>
  );
}
