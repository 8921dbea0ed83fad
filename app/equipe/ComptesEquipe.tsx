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
      <div className="e-table e-table--cartes">
        <table role="table">
          <thead role="rowgroup">
            <tr role="row">
              <th role="columnheader" scope="col">
                Identifiant
              </th>
              <th role="columnheader" scope="col">
                Nom complet
              </th>
              <th role="columnheader" scope="col">
                Rôle
              </th>
              <th role="columnheader" scope="col">
                Mode
              </th>
              <th role="columnheader" scope="col">
                Statut
              </th>
              <th role="columnheader" scope="col">
                Action
              </th>
            </tr>
          </thead>
          <tbody role="rowgroup">
            {c.comptes.map((compte) => (
              <tr role="row" key={compte.id}>
                <td role="cell" data-libelle="Identifiant">
                  {compte.identifiant}
                </td>
                <td role="cell" data-libelle="Nom complet">
                  {compte.nom_complet}
                </td>
                <td role="cell" data-libelle="Rôle">
                  {libelleRole(compte.role)}
                </td>
                <td role="cell" data-libelle="Mode">
                  {compte.role === 'proprietaire' ? '—' : compte.express_wifi ? 'Rapide' : 'Personnalisé'}
                </td>
                <td role="cell" data-libelle="Statut">
                  {compte.actif === true ? 'Actif' : 'Révoqué'}
                </td>
                <td role="cell" data-libelle="Action">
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
