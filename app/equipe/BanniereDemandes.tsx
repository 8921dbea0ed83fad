// Join requests above every screen: the first one waits for the owner's answer.
import { useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import { deciderDemande, libelleDemande } from './actions';
import { definirMessageEquipe, useEquipe } from './equipe';
import './equipe.css';

export function BanniereDemandes() {
  const { serveur } = useEquipe();
  const { utilisateur } = useCoquille();
  const [enCours, setEnCours] = useState(false);
  const d = serveur.actif ? serveur.demandes[0] : undefined;
  if (!d) return null;
  // The server refused the same code to another device: the owner decides knowing it.
  const autres = typeof d.autres_appareils === 'number' ? d.autres_appareils : 0;
  const autre = typeof d.autre_appareil === 'string' ? d.autre_appareil : '';
  const decider = async (accepter: boolean) => {
    setEnCours(true);
    definirMessageEquipe(await deciderDemande(d, accepter, utilisateur));
    setEnCours(false);
  };
  return (
    <div className="e-banniere" role="alert">
      <span className="e-banniere__texte">
        {libelleDemande(d)}
        {autres > 0 && (
          <>
            <br />
            <strong>
              Attention : un autre appareil{autre ? ` (${autre})` : ''} a aussi présenté ce code. Refusez en cas de
              doute.
            </strong>
          </>
        )}
      </span>
      <div className="e-banniere__actions">
        <Bouton disabled={enCours} onClick={() => void decider(true)}>
          Accepter
        </Bouton>
        <Bouton disabled={enCours} onClick={() => void decider(false)}>
          Refuser
        </Bouton>
      </div>
    </div>
  );
}
