// Every account of the team: a new code for an active collaborator, withdrawal and
// re-activation of access; the owner's own row has no action.
import { useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import type { Compte } from '../comptes/compte';
import { libelleRole } from '../comptes/roles';
import { basculerAcces, nouveauCode } from './actions';
import { definirMessageEquipe } from './equipe';

export function ComptesEquipe() {
  const c = useCoquille();
  const { rechargerComptes } = c;
  const [enCours, setEnCours] = useState<string | null>(null);
  const agir = async (compte: Compte, action: () => Promise<string>) => {
    setEnCours(compte.id);
    try {
      definirMessageEquipe(await action());
      await rechargerComptes();
    } finally {
      setEnCours(null);
    }
  };
  return (
    <section className="v-carte e-carte" aria-labelledby="equipe-comptes">
      <h2 id="equipe-comptes">Comptes de l'équipe ({c.comptes.length})</h2>
      <div className="e-table">
        <table>
          <thead>
            <tr>
              <th scope="col">Identifiant</th>
              <th scope="col">Nom complet</th>
              <th scope="col">Rôle</th>
              <th scope="col">Mode</th>
              <th scope="col">Statut</th>
              <th scope="col">Action</th>
            </tr>
          </thead>
          <tbody>
            {c.comptes.map((compte) => (
              <tr key={compte.id}>
                <td>{compte.identifiant}</td>
                <td>{compte.nom_complet}</td>
                <td>{libelleRole(compte.role)}</td>
                <td>{compte.role === 'proprietaire' ? '—' : compte.express_wifi ? 'Rapide' : 'Personnalisé'}</td>
                <td>{compte.actif === true ? 'Actif' : 'Révoqué'}</td>
                <td>
                  {compte.role === 'proprietaire' ? (
                    'Patron'
                  ) : (
                    <div className="e-actions">
                      {compte.actif === true && (
                        <Bouton
                          disabled={enCours !== null}
                          onClick={() => void agir(compte, () => nouveauCode(compte))}
                        >
                          Nouveau code
                        </Bouton>
                      )}
                      <Bouton
                        variante={compte.actif === true ? 'danger' : 'secondaire'}
                        disabled={enCours !== null}
                        onClick={() => void agir(compte, () => basculerAcces(compte, c.utilisateur))}
                      >
                        {compte.actif === true ? 'Retirer' : 'Réactiver'}
                      </Bouton>
                    </div>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
