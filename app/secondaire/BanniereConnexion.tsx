// Above every screen of a team device: the link's state, who is connected, what waits.
import { useCoquille } from '../coquille/contexte';
import { libelleRole } from '../comptes/roles';
import { Bouton } from '../commun/ui/Bouton';
import { effacerAvis, synchroniser, useSessionEquipe } from './session';
import './secondaire.css';

export function BanniereConnexion() {
  const s = useSessionEquipe();
  const { verrouiller } = useCoquille();
  if (!s.jeton) return null;
  const [fond, etat] = s.rafraichissement
    ? ['#2563EB', 'Mise à jour en cours']
    : s.connecte
      ? ['#1D3F91', 'Connecté']
      : ['#B45309', 'Hors du réseau'];
  return (
    <div className="s2-banniere" role="status" style={{ background: fond }}>
      <span className="s2-banniere__texte">
        {etat} · {String(s.compte?.nom_complet ?? '')} ({libelleRole(s.compte?.role)})
        {s.enAttente > 0 && <strong> · {s.enAttente} opération(s) en attente</strong>}
      </span>
      <Bouton onClick={() => void synchroniser()}>Synchroniser</Bouton>
      <Bouton onClick={verrouiller}>Déconnexion</Bouton>
      {s.avis && (
        <p className="s2-banniere__avis" role="alert">
          <span>{s.avis}</span>
          <Bouton onClick={effacerAvis}>Fermer</Bouton>
        </p>
      )}
    </div>
  );
}
